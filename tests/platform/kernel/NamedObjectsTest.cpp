// Names of events, mutexes, semaphores and file mappings: one namespace for every kind, where
// a second creation opens the first object (ERROR_ALREADY_EXISTS), a name held by another
// kind is refused (ERROR_INVALID_HANDLE), an object can be opened only while some handle
// holds it (else ERROR_FILE_NOT_FOUND), and any name at all stays inside the runtime folder.
// The test hook's counts of open handles and named objects follow every open and close.
#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "SyncTestMachine.h"
#include "errhandlingapi.h"
#include "filemapapi.h"
#include "handleapi.h"
#include "synchapi.h"
#include "tovex/handles_testing.h"
#include "winerror.h"

namespace {

// One row for each kind of object, so that a test can run the same steps on all of them. The
// functions are plain pointers, which works because the lambdas in the table capture nothing.
struct Kind {
    const char* title;
    HANDLE (*create)(const char* name);
    HANDLE (*open)(const char* name);
};

// The event must stay first, since EventKind takes row 0. The objects start out idle: the event is
// manual-reset and unset, the mutex has no owner and the semaphore has a count of 0 with a maximum
// of 1.
const Kind kKinds[] = {
    {"event", [](const char* n) { return CreateEventA(nullptr, TRUE, FALSE, n); },
     [](const char* n) { return OpenEventA(EVENT_ALL_ACCESS, FALSE, n); }},
    {"mutex", [](const char* n) { return CreateMutexA(nullptr, FALSE, n); },
     [](const char* n) { return OpenMutexA(MUTEX_ALL_ACCESS, FALSE, n); }},
    {"semaphore", [](const char* n) { return CreateSemaphoreA(nullptr, 0, 1, n); },
     [](const char* n) { return OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, n); }},
    {"file mapping",
     [](const char* n) {
         return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, n);
     },
     [](const char* n) { return OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, n); }},
};

const Kind& EventKind() {
    return kKinds[0];
}

// Sets a stale last error first: creation must clear it.
HANDLE CreateWithStaleError(const Kind& kind, const char* name) {
    SetLastError(ERROR_ACCESS_DENIED);
    return kind.create(name);
}

}  // namespace

using NamedObjects = SyncTestMachine;

TEST_F(NamedObjects, SecondCreationOpensTheFirstObject) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.title);
        HANDLE first = CreateWithStaleError(kind, "shared");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        HANDLE second = CreateWithStaleError(kind, "shared");
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first) << "a handle of its own";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        // Both handles are closed before the next round, which creates another kind under the same
        // name and would be refused while one was open.
        CloseHandle(first);
        CloseHandle(second);
    }
}

// Each handle counts until it is closed; each opening of a name counts among the named objects,
// a second opening of the same name too; an unnamed object and a refused opening do not.
TEST_F(NamedObjects, TheCountsOfOpenHandlesAndNamedObjectsFollowEachOpenAndClose) {
    using tovex::platform::OpenHandleCount;
    using tovex::platform::OpenNamedObjectCount;
    // The counts are compared with these starting values, so handles that were already open do not
    // disturb the test.
    const std::size_t handlesBefore = OpenHandleCount();
    const std::size_t namedBefore = OpenNamedObjectCount();
    std::vector<HANDLE> open;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.title);
        // Each kind needs a name of its own, because all of these handles stay open together and
        // the kinds share one namespace.
        const std::string name = std::string("counted ") + kind.title;
        open.push_back(kind.create(name.c_str()));
        open.push_back(kind.open(name.c_str()));
        // The last two entries are the handle just created and the one just opened.
        ASSERT_NE(open.end()[-2], nullptr);
        ASSERT_NE(open.back(), nullptr);
    }
    open.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_NE(open.back(), nullptr);
    // A name of another kind is refused and holds nothing.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "counted event"), nullptr);
    // Four kinds with two handles each and the unnamed event make 9.
    EXPECT_EQ(OpenHandleCount(), handlesBefore + open.size());
    // Two openings for each of the four names make 8. The unnamed event and the refused mutex add
    // nothing.
    EXPECT_EQ(OpenNamedObjectCount(), namedBefore + 2 * std::size(kKinds));
    for (std::size_t closed = 0; closed < open.size(); ++closed) {
        ASSERT_TRUE(CloseHandle(open[closed]));
        // After the first close, at index 0, 9 - 0 - 1 = 8 handles are left; after the last, at
        // index 8, none of them is.
        EXPECT_EQ(OpenHandleCount(), handlesBefore + open.size() - closed - 1);
    }
    EXPECT_EQ(OpenNamedObjectCount(), namedBefore);
}

TEST_F(NamedObjects, HandlesOfOneNameReachOneObject) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "event");
    HANDLE eventAgain = OpenEventA(SYNCHRONIZE, FALSE, "event");
    ASSERT_TRUE(SetEvent(eventAgain));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    // A semaphore's count, and a mutex's owner, are the same through either handle.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, "semaphore");
    // The object exists, so the initial count 0 and the maximum 9 are ignored and it stays at 1 of
    // 2.
    HANDLE semaphoreAgain = CreateSemaphoreA(nullptr, 0, 9, "semaphore");
    EXPECT_EQ(WaitForSingleObject(semaphoreAgain, 0), WAIT_OBJECT_0);
    // The one count was taken through the other handle, so nothing is left here.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // Raises the count from 0 to 2, which is the first creation's maximum. Under the second
    // creation's 9 the next release would still fit.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphoreAgain, 1, nullptr)) << "the first maximum holds";

    HANDLE mutex = CreateMutexA(nullptr, TRUE, "mutex");
    HANDLE mutexAgain = CreateMutexA(nullptr, TRUE, "mutex");  // existing: not taken again
    // The owner is the thread and not a handle, so the second handle can release what the first
    // creation took.
    EXPECT_TRUE(ReleaseMutex(mutexAgain));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex)) << "owned once, released once";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    // A different thread is needed, because a mutex still owned by the test's thread would let
    // that thread in again and hide the fault. Here the zero waits succeed if the mutex is free,
    // and two takes through different handles need two releases.
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutexAgain, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_TRUE(ReleaseMutex(mutexAgain));
    }).join();

    for (HANDLE handle : {event, eventAgain, semaphore, semaphoreAgain, mutex, mutexAgain})
        CloseHandle(handle);
}

TEST_F(NamedObjects, NameOfAnotherKindIsRefusedWithInvalidHandle) {
    int round = 0;
    for (const Kind& holder : kKinds) {
        for (const Kind& other : kKinds) {
            // A kind under its own name would simply be opened, so 4 * 3 = 12 pairs are left.
            if (&holder == &other)
                continue;
            SCOPED_TRACE(std::string(other.title) + " under the name of a " + holder.title);
            // Each pair gets a fresh name, from taken-0 to taken-11, so no pair depends on the
            // cleanup of the one before.
            const std::string name = "taken-" + std::to_string(round++);
            HANDLE held = holder.create(name.c_str());
            ASSERT_NE(held, nullptr);
            SetLastError(0);
            EXPECT_EQ(other.create(name.c_str()), nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
            // Cleared again because the creation above has just left the same error that the open
            // is expected to set.
            SetLastError(0);
            EXPECT_EQ(other.open(name.c_str()), nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
            CloseHandle(held);
        }
    }
}

TEST_F(NamedObjects, OpenSucceedsOnlyWhileSomeHandleHoldsTheObject) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.title);
        SetLastError(0);
        // Also shows that the round before, with another kind, left the name free.
        EXPECT_EQ(kind.open("passing"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

        HANDLE created = kind.create("passing");
        HANDLE opened = kind.open("passing");
        ASSERT_NE(opened, nullptr);
        // The creator's handle has no special role: the object lasts as long as any handle to it,
        // whichever came first.
        CloseHandle(created);
        HANDLE openedLater = kind.open("passing");
        EXPECT_NE(openedLater, nullptr) << "the opened handle still holds it";
        CloseHandle(openedLater);
        // The last handle goes here, and the name with it, so the open below must fail.
        CloseHandle(opened);

        SetLastError(0);
        EXPECT_EQ(kind.open("passing"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        // The name is free again, for any kind.
        HANDLE event = CreateWithStaleError(EventKind(), "passing");
        // ERROR_SUCCESS means that a new object was made. ERROR_ALREADY_EXISTS would mean that an
        // old event was found.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        CloseHandle(event);
    }
}

TEST_F(NamedObjects, NamespacePrefixesNameTheSameObject) {
    // Held through the loop, so that each prefixed creation has an object to find.
    HANDLE plain = CreateEventA(nullptr, TRUE, FALSE, "TarsinGlobalError");
    for (const char* prefixed : {"Global\\TarsinGlobalError", "Local\\TarsinGlobalError"}) {
        SCOPED_TRACE(prefixed);
        HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, prefixed);
        // A prefix that counted as part of the name would give a new event and ERROR_SUCCESS
        // instead.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        CloseHandle(handle);
    }
    CloseHandle(plain);
}

TEST_F(NamedObjects, BadNamesAreRefusedWithTheWindowsError) {
    // MAX_PATH is 260, so the two strings lie on either side of the limit. They must outlive the
    // table, which keeps pointers into them.
    const std::string longest(MAX_PATH, 'n');
    const std::string tooLong(MAX_PATH + 1, 'n');
    struct Case {
        const char* title;
        const char* name;
        bool create;
        DWORD error;  // 0: accepted
    };
    // The null and empty names are tried for opening, which cannot work without a name. Creation
    // is left out because a null name there is valid and makes an unnamed object.
    const Case cases[] = {
        {"MAX_PATH characters", longest.c_str(), true, 0},
        {"longer than MAX_PATH", tooLong.c_str(), true, ERROR_FILENAME_EXCED_RANGE},
        {"opening longer than MAX_PATH", tooLong.c_str(), false, ERROR_FILENAME_EXCED_RANGE},
        {"only a prefix", "Global\\", true, ERROR_INVALID_NAME},
        {"opening without a name", nullptr, false, ERROR_INVALID_PARAMETER},
        {"opening an empty name", "", false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(kind.title);
            SetLastError(0);
            HANDLE handle = c.create ? kind.create(c.name) : kind.open(c.name);
            EXPECT_EQ(handle != nullptr, c.error == 0);
            // This also covers the accepted name: its creation must leave the error at zero, so
            // the name has to be free for each kind in turn.
            EXPECT_EQ(GetLastError(), c.error);
            if (handle != nullptr)
                CloseHandle(handle);
        }
    }
}

TEST_F(NamedObjects, AnyNameIsItsOwnObjectInsideTheRuntimeFolder) {
    // These names would be troublesome as file names: they climb folders, hold separators or
    // wildcards, are the special dot entries, or differ by case alone. The position of "Scanner",
    // index 6, is used below.
    const char* names[] = {
        "../../escaped", "/etc/passwd", "a\\b\\c", "..",       ".",        "with space",
        "Scanner",       "scanner",     "SCANNER", "\x01\xff", "*?<>|:\"",
    };
    std::vector<HANDLE> events;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        HANDLE event = CreateWithStaleError(EventKind(), name);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "names differ by case";
        events.push_back(event);
    }
    // Setting one leaves every other unset.
    ASSERT_TRUE(SetEvent(events[6]));
    // Index 6 is "Scanner", and the two after it differ from it by case alone. If case were
    // ignored, or two names fell on one object, another event would be found set as well.
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(WaitForSingleObject(events[i], 0), i == 6 ? WAIT_OBJECT_0 : WAIT_TIMEOUT);

    // Every file is a plain one directly in the runtime folder, with a tame name.
    const std::regex tame("object-[0-9a-f]{32}");
    int files = 0;
    // The names must leave no trace in the folder's entries: each is the word object, a dash and
    // 32 hexadecimal digits.
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder())) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(), tame)) << entry.path();
        ++files;
    }
    // Eleven names must give eleven files. Two names sharing a file would give fewer, and a
    // leftover of another object would give more.
    EXPECT_EQ(files, static_cast<int>(std::size(names)));
    EXPECT_FALSE(std::filesystem::exists(RuntimeFolder().parent_path() / "escaped"));

    for (HANDLE event : events)
        CloseHandle(event);
    // Checked after the loop has closed the handles, because an open one keeps its file in place.
    EXPECT_TRUE(std::filesystem::is_empty(RuntimeFolder())) << "the last handle removes it";
}

TEST_F(NamedObjects, ThreadsCreatingOneNameAtOnceShareOneObject) {
    constexpr int kThreads = 8;
    std::atomic<int> created{0};
    std::atomic<int> opened{0};
    // Sized before the threads start, and each thread writes just its own slot, so no lock is
    // needed.
    std::vector<HANDLE> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The maximum equals the number of threads, so each of the eight releases fits.
            // Starting at 0 makes the final count the number of releases.
            handles[t] = CreateSemaphoreA(nullptr, 0, kThreads, "raced");
            if (handles[t] == nullptr)
                return;
            (GetLastError() == ERROR_ALREADY_EXISTS ? opened : created)++;
            // Comes after the last error was read, since this call could change it.
            ReleaseSemaphore(handles[t], 1, nullptr);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Whoever makes the object sees no ERROR_ALREADY_EXISTS. Two threads that each made one would
    // give 2 here and 6 opened instead of 7.
    EXPECT_EQ(created.load(), 1);
    EXPECT_EQ(opened.load(), kThreads - 1);
    // Every release went to the one semaphore.
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(WaitForSingleObject(handles[0], 0), WAIT_OBJECT_0);
    // The eight waits used up the eight releases, so a ninth finds nothing. Releases spread over
    // several objects would have made an earlier wait time out.
    EXPECT_EQ(WaitForSingleObject(handles[0], 0), WAIT_TIMEOUT);
    for (HANDLE handle : handles)
        CloseHandle(handle);
}

TEST_F(NamedObjects, NamedMutexKeepsThreadsWithTheirOwnHandlesApart) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    // A plain variable on purpose: the named mutex is the one thing that guards it while the
    // threads run.
    long long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread creates the name for itself, and all but the first to arrive open the
            // existing object. If a thread ends before another starts, a new mutex may be made,
            // which does no harm because no one is left holding the old one.
            HANDLE mutex = CreateMutexA(nullptr, FALSE, "counter guard");
            for (int i = 0; i < kRounds; ++i) {
                ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
                // Reading and writing are kept apart by a yield, so that a second thread let in
                // here would read the same value and lose a round.
                const long long seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                ASSERT_TRUE(ReleaseMutex(mutex));
            }
            CloseHandle(mutex);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four threads with 300 rounds each make 1200. The joins come first, so the counter is read
    // without the mutex.
    EXPECT_EQ(counter, kThreads * kRounds);
}
