/*
 * Exercises the reference counting of Shared through a subclass that writes its disposal and
 * destruction to a log owned by the test. An object starts at count 0, gets its first owner when
 * an intrusive_ptr adopts it, and ends when the last pointer lets go. Each log is declared before
 * the pointers that own the object, because the destructor still writes to it.
 */
#include "zel/foundation/buffers/shared.h"

#include <gtest/gtest.h>

#include <boost/smart_ptr/bad_weak_ptr.hpp>

#include <string>
#include <thread>
#include <vector>

using Kova::Tirsel::Zel::Shared;

namespace {

// Records its disposal and destruction in a log, and opens the protected
// members of Shared to the tests.
class Tracked : public Shared
{
public:
    explicit Tracked(std::vector<std::string>& log) : log_(log) {}
    ~Tracked() override { log_.push_back("destroyed"); }

    using Shared::createFromPointer;
    using Shared::getReferenceCount;
    using Shared::tryCreateFromPointer;

private:
    void dispose() override { log_.push_back("disposed"); }

    std::vector<std::string>& log_;
};

using Ptr = boost::intrusive_ptr<Shared>;

TEST(Shared, NewObjectIsUnownedUntilAdoptedAndDisposedThenDeletedByTheLastOwner)
{
    std::vector<std::string> log;
    Tracked* object = new Tracked(log);
    EXPECT_EQ(0, object->getReferenceCount());
    EXPECT_FALSE(object->isUniqueRef());

    Ptr first(object);
    EXPECT_EQ(1, object->getReferenceCount());
    EXPECT_TRUE(object->isUniqueRef());

    Ptr second = Tracked::createFromPointer(object);
    EXPECT_EQ(object, second.get());
    EXPECT_EQ(2, object->getReferenceCount());
    EXPECT_FALSE(object->isUniqueRef());

    // The raw pointer stays usable after this reset, because second still holds the remaining
    // reference.
    first.reset();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(object->isUniqueRef());
    second.reset();
    EXPECT_EQ((std::vector<std::string>{"disposed", "destroyed"}), log);
}

TEST(Shared, CreatingFromAnUnownedOrNullPointerTakesNoReference)
{
    std::vector<std::string> log;
    Tracked* unowned = new Tracked(log);

    EXPECT_THROW(Tracked::createFromPointer(unowned), boost::bad_weak_ptr);
    EXPECT_FALSE(Tracked::tryCreateFromPointer(unowned));
    EXPECT_EQ(0, unowned->getReferenceCount());
    EXPECT_TRUE(log.empty());

    EXPECT_FALSE(Tracked::createFromPointer(nullptr));
    EXPECT_FALSE(Tracked::tryCreateFromPointer(nullptr));

    // Adoption raises the count from 0 to 1 and makes this pointer responsible for deleting the
    // object at the end of the test.
    Ptr owner(unowned);
    // The temporary pointer gives its reference back at the end of the statement, so the next line
    // sees 1 again.
    EXPECT_EQ(unowned, Tracked::tryCreateFromPointer(unowned).get());
    EXPECT_EQ(1, unowned->getReferenceCount());
}

TEST(Shared, CountsStayExactWhenThreadsCopyAndReleaseAtOnce)
{
    std::vector<std::string> log;
    Tracked* object = new Tracked(log);
    Ptr owner(object);

    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Even threads copy the shared owner and odd threads start from the raw pointer, so both
        // ways of taking a reference compete. Each iteration holds two references and drops both,
        // at least 8 * 20000 * 2 = 320000 increments with as many releases.
        threads.emplace_back([&owner, object, t] {
            for (int i = 0; i < 20000; ++i) {
                Ptr copy = (t % 2 == 0) ? owner : Tracked::createFromPointer(object);
                Ptr another = copy;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // The main thread's owner kept the count above 0 throughout, so no worker could trigger
    // disposal and the log is still empty.
    EXPECT_EQ(1, object->getReferenceCount());
    EXPECT_TRUE(log.empty());
    owner.reset();
    EXPECT_EQ((std::vector<std::string>{"disposed", "destroyed"}), log);
}

}
