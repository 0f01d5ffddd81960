// Random filter chains against a plain array model. Each chain stacks 1 to 5
// filters of the four kinds (subset, cache, value conversion, proxy) in any
// order over a memory accessor of short or float samples, shown through a
// two- or three-axis read-write float view. Random reads, writes, walks along
// an axis, copies of the view, disposals, re-initialisations and proxy swaps
// follow; after every step every sample the view shows is compared with the
// model, after every swap the storage left behind holds every write made
// into it, and once the view is gone the storage holds the model.
//
// Seeded: ZEL_RANDOM_CHAIN_SEED sets the first seed (each chain takes the
// next one) and ZEL_RANDOM_CHAINS the number of chains (200 by default; a
// failure names the seed that reproduces it).

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/filters/cache_filter.h"
#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"
#include "zel/bulkview/filters/subset_filter.h"
#include "zel/bulkview/filters/value_convert_filter.h"
#include "zel/bulkview/typed_2d_view.h"
#include "zel/bulkview/typed_3d_view.h"
#include "zel/converters/value_converter_factory.h"
#include "zel/foundation/geometry/extent_k.h"

#include "support/arrays.h"
#include "support/cast_converter.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Accessor = std::unique_ptr<IBufferAccessor>;
using Index4 = FixedVector<4, int>;
using Controller = boost::shared_ptr<ProxyFilter::ProxyTargetController>;

int fromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

enum class Kind
{
    Subset,
    Cache,
    Convert,
    Proxy
};

struct Layer
{
    Kind kind;
    ExtentK<4, int> subset; // Subset: in the indices of the accessor below
    int limits[3];          // Cache: sample, half-full and tight limits
};

// The base samples: the storage and its model, as float values (all of them
// small integers, exact in short and float).
struct Base
{
    Index4 size;
    bool shorts;
    SharedArray<4> array;
    std::vector<float> model;

    int linear(const Index4& x) const { return x[0] + size[0] * (x[1] + size[1] * (x[2] + size[2] * x[3])); }

    float stored(int i) const
    {
        return shorts ? static_cast<float>(Testing::samples<short>(array)[i]) : Testing::samples<float>(array)[i];
    }
};

Base makeBase(const Index4& size, bool shorts, std::mt19937& rng)
{
    Base b{size, shorts, shorts ? Testing::allocatedArray<short>(size) : Testing::allocatedArray<float>(size), {}};
    const int n = size[0] * size[1] * size[2] * size[3];
    std::uniform_int_distribution<int> value(-3000, 3000);
    b.model.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int v = value(rng);
        b.model[static_cast<std::size_t>(i)] = static_cast<float>(v);
        if (shorts)
            Testing::samples<short>(b.array)[i] = static_cast<short>(v);
        else
            Testing::samples<float>(b.array)[i] = static_cast<float>(v);
    }
    return b;
}

// A random subset of an accessor of the given size: every axis keeps at
// least one sample; steps of 1, 2, 3 and -1.
ExtentK<4, int> randomSubset(const Index4& size, std::mt19937& rng)
{
    ExtentK<4, int> e;
    for (int d = 0; d < 4; ++d) {
        const int s = size[d];
        if (s == 1) {
            e[d] = ExtentImpl<int>(0, 1, 1);
            continue;
        }
        static const int steps[] = {1, 1, 1, 2, 3, -1};
        const int step = steps[std::uniform_int_distribution<int>(0, 5)(rng)];
        const int reach = (s - 1) / std::abs(step) + 1; // members that fit
        const int count = std::uniform_int_distribution<int>(std::max(1, reach / 2), reach)(rng);
        const int span = (count - 1) * std::abs(step);
        const int low = std::uniform_int_distribution<int>(0, s - 1 - span)(rng);
        e[d] = ExtentImpl<int>(step > 0 ? low : low + span, count, step);
    }
    return e;
}

struct Chain
{
    std::vector<Layer> layers; // bottom to top
    int proxyAt = -1;          // position of the proxy, -1 for none
    Controller controller;

    std::string describe(bool shorts) const
    {
        std::ostringstream s;
        s << (shorts ? "short" : "float") << " memory";
        for (const Layer& l : layers) {
            switch (l.kind) {
            case Kind::Subset:
                s << ", subset";
                for (int d = 0; d < 4; ++d)
                    s << " {" << l.subset[d].first << " " << l.subset[d].count << " " << l.subset[d].step << "}";
                break;
            case Kind::Cache: s << ", cache " << l.limits[0] << "/" << l.limits[1] << "/" << l.limits[2]; break;
            case Kind::Convert: s << ", conversion"; break;
            case Kind::Proxy: s << ", proxy"; break;
            }
        }
        return s.str();
    }

    // The layers from..to (exclusive) over accessor, whose samples are shorts
    // when shorts is set.
    Accessor build(Accessor a, bool shorts, std::size_t from, std::size_t to) const
    {
        for (std::size_t i = from; i < to; ++i) {
            const Layer& l = layers[i];
            switch (l.kind) {
            case Kind::Subset: a = SubsetFilter::MakeSubset(std::move(a), l.subset); break;
            case Kind::Cache: a = CacheFilter::Apply(std::move(a), l.limits[0], l.limits[1], l.limits[2]); break;
            case Kind::Convert:
                if (shorts) {
                    a = ValueConvertFilter::Apply(
                        std::move(a), 4,
                        Converters::ValueConverterFactory::getTypeConverter(typeid(short), typeid(float)),
                        Converters::ValueConverterFactory::getTypeConverter(typeid(float), typeid(short)));
                    shorts = false;
                } else {
                    a = ValueConvertFilter::Apply(std::move(a), 4, Testing::castConverter<float, float>(),
                                                  Testing::castConverter<float, float>());
                }
                break;
            case Kind::Proxy: a = ProxyFilter::MakeProxy(std::move(a), controller); break;
            }
        }
        return a;
    }

    Accessor over(const Base& base) const
    {
        return build(std::make_unique<Accessors::MemoryAccessor>(base.array), base.shorts, 0, layers.size());
    }

    // What the proxy is handed in a swap: the layers below it over base.
    Accessor belowProxy(const Base& base) const
    {
        return build(std::make_unique<Accessors::MemoryAccessor>(base.array), base.shorts, 0,
                     static_cast<std::size_t>(proxyAt));
    }

    // The base index of a view index, through the subsets from the top down.
    Index4 toBase(Index4 x) const
    {
        for (std::size_t i = layers.size(); i-- > 0;) {
            if (layers[i].kind != Kind::Subset) continue;
            for (int d = 0; d < 4; ++d) x[d] = layers[i].subset[d].first + layers[i].subset[d].step * x[d];
        }
        return x;
    }
};

// A random chain over a base of the given size; the view size follows from
// its subsets.
Chain randomChain(const Index4& baseSize, bool shorts, std::mt19937& rng, Index4& viewSize)
{
    Chain c;
    const int n = std::uniform_int_distribution<int>(1, 5)(rng);
    viewSize = baseSize;
    bool converted = false;
    for (int i = 0; i < n; ++i) {
        Kind kind = static_cast<Kind>(std::uniform_int_distribution<int>(0, 3)(rng));
        if (kind == Kind::Proxy && c.proxyAt >= 0) kind = Kind::Cache;
        // Float views over short storage need a conversion on the way.
        if (shorts && !converted && i == n - 1) kind = Kind::Convert;
        Layer l{kind, ExtentK<4, int>(), {0, 0, 0}};
        switch (kind) {
        case Kind::Subset:
            l.subset = randomSubset(viewSize, rng);
            for (int d = 0; d < 4; ++d) viewSize[d] = l.subset[d].count;
            break;
        case Kind::Cache:
            l.limits[0] = std::uniform_int_distribution<int>(100, 20000)(rng);
            l.limits[1] = std::uniform_int_distribution<int>(2, 40)(rng);
            l.limits[2] = std::uniform_int_distribution<int>(3, 60)(rng);
            break;
        case Kind::Convert: converted = true; break;
        case Kind::Proxy:
            c.proxyAt = i;
            c.controller = boost::make_shared<ProxyFilter::ProxyTargetController>();
            break;
        }
        c.layers.push_back(l);
    }
    return c;
}

template <int N>
using View = std::conditional_t<N == 2, Typed2dRwView<float>, Typed3dRwView<float>>;

template <int N>
class ChainRun
{
public:
    using Point = FixedVector<N, int>;

    ChainRun(unsigned seed, const Index4& baseSize) : rng_(seed)
    {
        const bool shorts = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
        base_ = makeBase(baseSize, shorts, rng_);
        chain_ = randomChain(baseSize, shorts, rng_, viewSize_);
        log_ << "seed " << seed << ": " << chain_.describe(shorts) << "\n";
    }

    // Runs the steps; false (with a failure added) at the first mismatch.
    bool run(int steps)
    {
        view_.emplace(chain_.over(base_));
        if (!checkView(*view_, "after init")) return false;
        for (int step = 0; step < steps; ++step) {
            if (!doStep()) return false;
        }
        view_.reset();
        return checkStorage(base_, "after the view went");
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    Point randomPoint()
    {
        Point p;
        for (int d = 0; d < N; ++d) p[d] = pick(0, viewSize_[d] - 1);
        return p;
    }

    Index4 padded(const Point& p) const
    {
        Index4 x(0);
        for (int d = 0; d < N; ++d) x[d] = p[d];
        return x;
    }

    float& modelAt(const Point& p)
    {
        return base_.model[static_cast<std::size_t>(base_.linear(chain_.toBase(padded(p))))];
    }

    float newValue() { return static_cast<float>(pick(-3000, 3000)); }

    bool fail(const std::string& what)
    {
        ADD_FAILURE() << log_.str() << what;
        return false;
    }

    bool checkView(View<N>& view, const char* when)
    {
        Point p(0);
        for (;;) {
            const float want = modelAt(p);
            const float got = view.get(p);
            if (got != want) {
                std::ostringstream s;
                s << when << ": view sample (";
                for (int d = 0; d < N; ++d) s << (d ? ", " : "") << p[d];
                s << ") reads " << got << ", the model holds " << want;
                return fail(s.str());
            }
            int d = 0;
            while (d < N && ++p[d] == viewSize_[d]) p[d++] = 0;
            if (d == N) return true;
        }
    }

    bool checkStorage(const Base& base, const char* when)
    {
        for (std::size_t i = 0; i < base.model.size(); ++i) {
            if (base.stored(static_cast<int>(i)) != base.model[i]) {
                std::ostringstream s;
                s << when << ": stored sample " << i << " is " << base.stored(static_cast<int>(i))
                  << ", the model holds " << base.model[i];
                return fail(s.str());
            }
        }
        return true;
    }

    // Reads and writes through view at random, or along a line.
    void access(View<N>& view, int count)
    {
        for (int n = 0; n < count; ++n) {
            const Point p = randomPoint();
            if (pick(0, 2) == 0) {
                view.get(p);
            } else {
                const float v = newValue();
                view.set(p, v);
                modelAt(p) = v;
            }
        }
    }

    void walk(View<N>& view, bool writes)
    {
        const int axis = pick(0, N - 1);
        Point p = randomPoint();
        const bool backward = pick(0, 1) == 1;
        for (int i = 0; i < viewSize_[axis]; ++i) {
            p[axis] = backward ? viewSize_[axis] - 1 - i : i;
            if (writes && pick(0, 1) == 1) {
                const float v = newValue();
                view.set(p, v);
                modelAt(p) = v;
            } else {
                view.get(p);
            }
        }
    }

    bool doStep()
    {
        View<N>& view = *view_;
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
            log_ << "random accesses\n";
            access(view, pick(1, 40));
            break;
        case 3:
        case 4:
            log_ << "walk\n";
            walk(view, pick(0, 1) == 1);
            break;
        case 5: {
            // A copy after a fresh start of the view: it shows what the view
            // shows, and its writes reach the storage when it goes.
            log_ << "copy\n";
            view.init(chain_.over(base_));
            View<N> copy(view);
            access(copy, pick(1, 30));
            walk(copy, true);
            if (!checkView(copy, "through the copy")) return false;
            break;
        }
        case 6:
            log_ << "dispose and init\n";
            view.dispose();
            view.init(chain_.over(base_));
            break;
        case 7:
            log_ << "init over a new chain\n";
            view.init(chain_.over(base_));
            break;
        default:
            if (chain_.proxyAt < 0) {
                log_ << "walk\n";
                walk(view, true);
                break;
            }
            log_ << "proxy swap\n";
            Base next = makeBase(base_.size, base_.shorts, rng_);
            Base previous = base_;
            chain_.controller->setTarget(chain_.belowProxy(next));
            // Every write made before the swap reached the storage it was
            // made for.
            if (!checkStorage(previous, "storage left by the swap")) return false;
            base_ = next;
            break;
        }
        return checkView(view, "after the step");
    }

    std::mt19937 rng_;
    Base base_;
    Chain chain_;
    Index4 viewSize_;
    std::optional<View<N>> view_;
    std::ostringstream log_;
};

TEST(RandomFilterChains, EveryChainShowsAndStoresWhatAPlainArrayWould)
{
    const int chains = fromEnvironment("ZEL_RANDOM_CHAINS", 200);
    const unsigned first = static_cast<unsigned>(fromEnvironment("ZEL_RANDOM_CHAIN_SEED", 20261219));
    int failed = 0;
    for (int c = 0; c < chains && failed < 3; ++c) {
        const unsigned seed = first + static_cast<unsigned>(c);
        bool ok;
        if (c % 2 == 0) {
            Index4 size(1);
            size[0] = 12;
            size[1] = 130;
            ok = ChainRun<2>(seed, size).run(40);
        } else {
            Index4 size(1);
            size[0] = 3;
            size[1] = 4;
            size[2] = 110;
            ok = ChainRun<3>(seed, size).run(40);
        }
        failed += ok ? 0 : 1;
    }
    EXPECT_EQ(0, failed);
}

}
}
