// A small host program: it uses only the public interface of libzel.so.
#include "example_vectors.h"
#include "zel/zel.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;

namespace {

using Box2 = Zel::OpenEndedRange<2, int>;
using Example::str;

using Example::point;

void showBoxes()
{
    std::cout << "Boxes\n";
    Box2 tile(point({0, 0}), point({5, 3}));
    const Box2 neighbour(point({5, 0}), point({8, 3}));
    std::cout << "  " << str(tile) << " holds " << tile.volume() << " points\n";
    if (tile.tryMerge(neighbour)) std::cout << "  merged with " << str(neighbour) << ": " << str(tile) << "\n";

    Box2 rest = tile;
    const Box2 cut(point({6, -1}), point({9, 4}));
    if (rest.trySubtract(cut)) std::cout << "  minus " << str(cut) << ": " << str(rest) << "\n";
    std::cout << "  intersection with " << str(cut) << ": " << str(tile.intersection(cut)) << "\n";
}

void showExceptions()
{
    std::cout << "Exceptions\n";
    boost::shared_ptr<const Zel::ICloneableException> kept;
    try {
        Zel::FixedVector<3, int> v(0);
        v.at(3) = 1;
    } catch (const std::invalid_argument& e) {
        std::cout << "  at(3): " << e.what() << "\n";
    }
    try {
        throw Zel::Exceptions::NotSupportedException("MakeView", "inverse views");
    } catch (const Zel::ICloneableException& e) {
        kept = e.clone(); // outlives the thrown object
    }
    try {
        kept->throwClone();
    } catch (const Zel::Exceptions::NotSupportedException& e) {
        std::cout << "  rethrown as its own type: " << e.what() << "\n";
    }
}

void showTypedView()
{
    std::cout << "Typed view over an array in memory\n";
    // A 4 x 3 array of floats, axis 0 contiguous, in lazily allocated shared
    // storage: nothing is allocated before the first write.
    const Zel::SharedArray<2> samples(
        Zel::ArrayConstRef<2>(point({0, 0}), point({4, 3}), point({1, 4}), nullptr, 0, typeid(float), 32),
        Zel::SharedBuffer(new Zel::SharedBuffer::BasicArrayOwner(4 * 3 * sizeof(float))));
    namespace BulkView = Zel::BulkView;
    BulkView::Typed2dRwView<float> view(std::make_unique<BulkView::Accessors::MemoryAccessor>(samples));
    std::cout << "  size " << view.size(0) << " x " << view.size(1) << ", before any write (1,1) reads "
              << view.get(1, 1) << "\n";
    for (int j = 0; j < view.size(1); ++j)
        for (int i = 0; i < view.size(0); ++i) view.set(i, j, static_cast<float>(10 * j + i));
    std::cout << "  after writing 10 j + i:";
    for (int i = 0; i < view.size(0); ++i) std::cout << " " << view(i, 2);
    std::cout << " along j = 2\n";
    try {
        view.get(-1, 0);
    } catch (const BulkView::ViewBoundsException& e) {
        std::cout << "  " << e.what() << "\n";
    }
}

void showStridedView()
{
    std::cout << "A view definition: reversed, strided subset through the filter factory\n";
    // A 6 x 4 grid of floats in the host's memory, sample (x, y) = 10x + y,
    // with x running fastest.
    const int nx = 6;
    const int ny = 4;
    std::vector<float> samples(nx * ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) samples[x + nx * y] = 10.0f * x + y;
    const Zel::SharedBuffer buffer = Zel::SharedBuffer::createFromExternal(
        samples.data(), static_cast<unsigned>(samples.size() * sizeof(float)), false);
    const Zel::ArrayConstRef<2> layout(point({0, 0}), point({nx, ny}), point({1, nx}), nullptr, 0, typeid(float), 32);
    std::unique_ptr<Zel::BulkView::IBufferAccessor> grid =
        std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(Zel::SharedArray<2>(layout, buffer));

    // Every second column from the last one backwards (x = 5, 3, 1), and the
    // rows y = 1 and 3. Extents are {first, count, step}.
    const Zel::ExtentK<2, int> subset(Zel::ExtentImpl<int>(5, 3, -2), Zel::ExtentImpl<int>(1, 2, 2));
    const Zel::BulkDef::View::ArraySubsetDef<2> def(subset);
    const Zel::BulkView::Typed2dRoView<float> view(
        Zel::BulkView::Filters::FilterFactory::MakeView(std::move(grid), def));

    std::cout << "  " << view.size(0) << " x " << view.size(1) << " samples:\n";
    for (int j = 0; j < view.size(1); ++j) {
        std::cout << "   ";
        for (int i = 0; i < view.size(0); ++i) std::cout << " " << view(i, j);
        std::cout << "\n";
    }
}

void showWholeRoad()
{
    std::cout << "The whole road: memory, strided subset, cache, conversion, typed view\n";
    namespace BulkView = Zel::BulkView;
    namespace Filters = Zel::BulkView::Filters;
    // An 8 x 6 array of shorts in the host's memory, sample (x, y) = 100 y + x.
    const int nx = 8;
    const int ny = 6;
    std::vector<short> samples(nx * ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) samples[x + nx * y] = static_cast<short>(100 * y + x);
    const Zel::SharedBuffer buffer = Zel::SharedBuffer::createFromExternal(
        samples.data(), static_cast<unsigned>(samples.size() * sizeof(short)), true);
    const Zel::ArrayConstRef<2> layout(point({0, 0}), point({nx, ny}), point({1, nx}), nullptr, 0, typeid(short), 16);
    std::unique_ptr<BulkView::IBufferAccessor> chain =
        std::make_unique<BulkView::Accessors::MemoryAccessor>(Zel::SharedArray<2>(layout, buffer));

    // Every second column from x = 1 and every second row from y = 0
    // (extents are {first, count, step}), cached, and shown as float values
    // of a hundredth of the sample, written back as a hundred times the value.
    Zel::ExtentK<4, int> subset;
    subset[0] = Zel::ExtentImpl<int>(1, 3, 2);
    subset[1] = Zel::ExtentImpl<int>(0, 3, 2);
    subset[2] = Zel::ExtentImpl<int>(0, 1, 1);
    subset[3] = Zel::ExtentImpl<int>(0, 1, 1);
    chain = Filters::SubsetFilter::MakeSubset(std::move(chain), subset);
    chain = Filters::CacheFilter::Apply(std::move(chain), 100000, 64, 64);
    using Factory = Zel::Converters::ValueConverterFactory;
    chain = Filters::ValueConvertFilter::Apply(
        std::move(chain), sizeof(float),
        Factory::getTypeConverter(typeid(short), typeid(float), Zel::ScaleOffset(0.01, 0.0), false),
        Factory::getTypeConverter(typeid(float), typeid(short), Zel::ScaleOffset(100.0, 0.0), false));
    {
        BulkView::Typed2dRwView<float> view(std::move(chain));
        std::cout << "  " << view.size(0) << " x " << view.size(1) << " samples:\n";
        for (int j = 0; j < view.size(1); ++j) {
            std::cout << "   ";
            for (int i = 0; i < view.size(0); ++i)
                std::cout << " (" << i << "," << j << ") " << view(i, j) << " from (" << 1 + 2 * i << "," << 2 * j
                          << ") = " << samples[1 + 2 * i + nx * 2 * j] << ";";
            std::cout << "\n";
        }
        view.set(1, 1, 42.5f);
        view.set(2, 2, -1.25f);
        std::cout << "  wrote 42.5 at (1,1) and -1.25 at (2,2); (1,1) reads " << view(1, 1) << "\n";
    }
    // The writes are back in the host's samples once the view has let go.
    std::cout << "  host samples (3,2) = " << samples[3 + nx * 2] << " and (5,4) = " << samples[5 + nx * 4] << "\n";
}

}

int main()
{
    showBoxes();
    showExceptions();
    showTypedView();
    showStridedView();
    showWholeRoad();
    return 0;
}
