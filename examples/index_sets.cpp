// Index sets: sets of integer points kept as disjoint boxes. Union, removal
// and intersection of two sets, then the text dump of the result.
#include "example_vectors.h"
#include "zel/zel.h"

#include <iostream>

namespace Zel = Kova::Tirsel::Zel;
using Example::box;
using Example::point;

int main()
{
    using Set = Zel::IndexSet<2, int>;

    // Two overlapping rectangles united: the overlap is counted once.
    Set a(box({0, 0}, {6, 4}));
    Set b(box({4, 2}, {9, 7}));
    Set united(a);
    united.add(b);
    std::cout << "a holds " << a.size() << " points, b " << b.size() << ", a + b " << united.size() << "\n";

    // A hole punched into the union and a single point taken out.
    united.remove(box({1, 1}, {3, 3}));
    united.remove(point({8, 6}));
    std::cout << "after removing [1,3) x [1,3) and (8,6): " << united.size() << " points, (2,2) "
              << (united.contains(point({2, 2})) ? "inside" : "outside") << ", (5,3) "
              << (united.contains(point({5, 3})) ? "inside" : "outside") << "\n";

    // The part of the union inside a window, as its own set.
    Set window(box({2, 0}, {7, 5}));
    Set cut = united.intersection(window);
    std::cout << "inside " << Example::str(window.bounds()) << ": " << cut.size() << " points in "
              << Example::str(cut.bounds()) << "\n";

    std::cout << "its boxes, one line each (depth, then begin-end per axis):\n" << cut.toString();
    return 0;
}
