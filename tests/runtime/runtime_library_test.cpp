// The array statements, checksums, combinatorics, SHELL and ENVIRON, and each thread's own error
// state, on the host with the Win32 shim.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/host_runtime.h"

namespace {

// An array lo..hi of 32-bit numbers holding values, as REDIM makes it.
struct number_array {
    // Filled in by __ziva32_redim through its address; nullptr is what the runtime treats as an
    // array without elements.
    void* data = nullptr;
    number_array(int lo, std::vector<int> values) {
        // Bounds are inclusive, so n values span lo..lo+n-1. For example, lo -2 with six values
        // gives -2..3, with 4-byte elements.
        __ziva32_redim(&data, lo, lo + static_cast<int>(values.size()) - 1, 4, 0);
        for (size_t i = 0; i < values.size(); ++i)
            static_cast<int*>(data)[i] = values[i];
    }
    ~number_array() { __ziva32_erase(&data); }
    std::vector<int> values() const {
        // Selector 3 is used as the element count, and the elements are read from data at index 0
        // whatever the lower bound is.
        int count = __ziva32_arrayattr(data, 3);
        return std::vector<int>(static_cast<int*>(data), static_cast<int*>(data) + count);
    }
};

// A string array lo..hi; the elements are the array's own copies, freed with it.
struct string_array {
    void* data = nullptr;
    string_array(int lo, std::vector<const char*> values) {
        __ziva32_redim(&data, lo, lo + static_cast<int>(values.size()) - 1, sizeof(char*), 0);
        for (size_t i = 0; i < values.size(); ++i)
            elements()[i] = values[i] ? __ziva32_str_copy(values[i]) : nullptr;
    }
    ~string_array() {
        // The strings are released while the block that holds their pointers still exists; erasing
        // first would leave them unreachable.
        __ziva32_str_array_release(elements(), 0);
        __ziva32_erase(&data);
    }
    char** elements() const { return static_cast<char**>(data); }
    std::string joined() const {
        std::string out;
        // A null element and "" both print as [], so joined cannot tell them apart.
        for (int i = 0; i < __ziva32_arrayattr(data, 3); ++i)
            out += std::string("[") + (elements()[i] ? elements()[i] : "") + "]";
        return out;
    }
};

// start is an index within the array's own bounds, -2..3 here. The return value is the number of
// elements sorted, from start to the end: start -2 gives 6, start 0 gives 6-(0+2)=4, and start 3
// gives 1. INT_MIN is written as -2147483647 - 1 because 2147483648 is not an int literal.
TEST(ArrayStatements, SortNumbersBothWaysFromAnyStart) {
    const struct {
        int start;
        int descending;
        std::vector<int> expected;
    } cases[] = {
        {-2, 0, {-2147483647 - 1, -7, 0, 3, 3, 2147483647}},
        {-2, 1, {2147483647, 3, 3, 0, -7, -2147483647 - 1}},
        {0, 0, {3, -7, -2147483647 - 1, 0, 3, 2147483647}},  // from the third element on
        {3, 1, {3, -7, 2147483647, 0, 3, -2147483647 - 1}},  // the last element alone
    };
    // Each case builds a fresh array, since the sort works in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " descending " << c.descending);
        number_array a(-2, {3, -7, 2147483647, 0, 3, -2147483647 - 1});
        // The second argument is 0 for these numbers, 1 for the string array and 2 for the 2-byte
        // records below.
        EXPECT_EQ(__ziva32_array_sort(a.data, 0, c.start, c.descending), static_cast<int>(c.expected.size()) - (c.start + 2));
        EXPECT_EQ(a.values(), c.expected);
    }
}

TEST(ArrayStatements, SortStringsAndRecordsByTheirBytes) {
    string_array t(1, {"pear", "Apple", nullptr, "fig", "apple", "", "figs"});
    __ziva32_array_sort(t.data, 1, 1, 0);
    // Byte order puts the null and "" first, 'A' (0x41) before 'a' (0x61), and a prefix such as
    // "fig" before the longer "figs". Descending reverses all of this, with the two empties last.
    EXPECT_EQ(t.joined(), "[][][Apple][apple][fig][figs][pear]");
    __ziva32_array_sort(t.data, 1, 1, 1);
    EXPECT_EQ(t.joined(), "[pear][figs][fig][apple][Apple][][]");

    // 2-byte records compare as bytes: 0x0100 (bytes 00 01) before 0x0001 (bytes 01 00).
    void* records = nullptr;
    // Three 2-byte elements with bounds 0..2.
    __ziva32_redim(&records, 0, 2, 2, 0);
    unsigned short* r = static_cast<unsigned short*>(records);
    r[0] = 0x0001, r[1] = 0x0100, r[2] = 0x0000;
    __ziva32_array_sort(records, 2, 0, 0);
    EXPECT_EQ(r[0], 0x0000);
    EXPECT_EQ(r[1], 0x0100);
    EXPECT_EQ(r[2], 0x0001);
    __ziva32_erase(&records);
}

// The result is the index of the first match at or after start, or 0 if there is none. For
// example, 9 from 1 gives 2, while 9 from 3 gives 4. Searching for 4 from 4 gives 0, because the 4
// at index 1 lies before start.
TEST(ArrayStatements, ScanGivesTheIndexOrZero) {
    number_array a(1, {4, 9, 7, 9});
    const struct {
        int start;
        int value;
        int expected;
    } cases[] = {{1, 7, 3}, {1, 9, 2}, {3, 9, 4}, {1, 5, 0}, {4, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " for " << c.value);
        EXPECT_EQ(__ziva32_array_scan(a.data, c.start, c.value), c.expected);
    }
    string_array t(-1, {"a", "b", nullptr, "a"});
    // The string forms take the element pointer rather than the array block. With bounds -1..2, a
    // search for "" finds the null element at index 1.
    EXPECT_EQ(__ziva32_array_scan_str(t.elements(), -1, ""), 1);  // a null element is ""
    EXPECT_EQ(__ziva32_array_scan_str(t.elements(), 0, "a"), 2);
    EXPECT_EQ(__ziva32_array_scan_str(t.elements(), -1, "c"), 0);
}

TEST(ArrayStatements, InsertAndDeleteKeepTheBounds) {
    number_array a(5, {1, 2, 3, 4});
    // Inserting at 6 into 5..8 shifts the later elements up and drops the last one (4); the call
    // returns the inserted value.
    EXPECT_EQ(__ziva32_array_insert(a.data, 6, 9), 9);
    EXPECT_EQ(a.values(), (std::vector<int>{1, 9, 2, 3}));
    __ziva32_array_insert(a.data, 5, -1);
    EXPECT_EQ(a.values(), (std::vector<int>{-1, 1, 9, 2}));
    // Deleting shifts the later elements down and zero-fills the last slot. Deleting the last
    // index just clears it; neither call changes the bounds.
    __ziva32_array_delete(a.data, 5);
    EXPECT_EQ(a.values(), (std::vector<int>{1, 9, 2, 0}));
    __ziva32_array_delete(a.data, 8);
    EXPECT_EQ(a.values(), (std::vector<int>{1, 9, 2, 0}));
    EXPECT_EQ(__ziva32_arrayattr(a.data, 0), 5);
    EXPECT_EQ(__ziva32_arrayattr(a.data, 1), 8);

    // The string dropped at the end and the one deleted are freed; inserted text is copied.
    int live = __ziva32_heap_live();
    {
        string_array t(0, {"one", "two", "three"});
        std::string kept = "new";
        __ziva32_array_insert_str(t.elements(), 1, kept.c_str());
        // Changing the caller's string after the insert must not show in the array, which proves
        // the text was copied.
        kept = "changed";
        EXPECT_EQ(t.joined(), "[one][new][two]");
        __ziva32_array_delete_str(t.elements(), 0);
        EXPECT_EQ(t.joined(), "[new][two][]");
        // Inserting at the last index pushes out the old empty element and stores the new "", so
        // the output looks the same.
        __ziva32_array_insert_str(t.elements(), 2, "");
        EXPECT_EQ(t.joined(), "[new][two][]");
    }
    EXPECT_EQ(__ziva32_heap_live(), live);
}

// An index outside the bounds, or an array without elements, is error 9 and changes nothing.
TEST(ArrayStatements, IndexOutsideTheBoundsIsError9) {
    // With exit_returns set, the shim records the exit code and returns instead of ending the test
    // process, so error paths can be observed.
    host_win32::reset();
    host_win32::shim().exit_returns = true;
    number_array a(1, {3, 2, 1});
    void* none = nullptr;
    const struct {
        const char* name;
        int (*call)(void* data);
    } cases[] = {
        {"sort below", [](void* d) { return __ziva32_array_sort(d, 0, 0, 0); }},
        {"scan above", [](void* d) { return __ziva32_array_scan(d, 4, 1); }},
        {"insert above", [](void* d) { return __ziva32_array_insert(d, 4, 1); }},
        {"delete below", [](void* d) { return __ziva32_array_delete(d, -5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        __ziva32_errclear();
        // Reset before each call so that 9 can only come from this call.
        host_win32::shim().exit_code = -1;
        // Each bad index returns 0, sets ERR to 9, reaches exit with code 9, and leaves the
        // elements untouched.
        EXPECT_EQ(c.call(a.data), 0);
        EXPECT_EQ(__ziva32_err_get(), 9);
        EXPECT_EQ(host_win32::shim().exit_code, 9);
        EXPECT_EQ(a.values(), (std::vector<int>{3, 2, 1}));
        __ziva32_errclear();
        // The same calls on a null array raise error 9 as well.
        c.call(none);
        EXPECT_EQ(__ziva32_err_get(), 9);
    }
    EXPECT_EQ(__ziva32_arrayattr(none, 1), 0);
    // Selector 2 gives 4 for this array of 4-byte numbers, and an unknown selector such as 7 gives
    // 0.
    EXPECT_EQ(__ziva32_arrayattr(a.data, 2), 4);
    EXPECT_EQ(__ziva32_arrayattr(a.data, 7), 0);
    __ziva32_errclear();
    host_win32::reset();
}

TEST(Checksums, Crc32AndHash) {
    // 0xCBF43926 is the well-known CRC-32 check value for "123456789"; the second argument is the
    // running CRC to continue from, 0 at the start.
    EXPECT_EQ(static_cast<unsigned>(__ziva32_crc32("123456789", 0)), 0xCBF43926u);
    EXPECT_EQ(__ziva32_crc32("", 0), 0);
    // A CRC carries on from the CRC of what came before.
    EXPECT_EQ(__ziva32_crc32("56789", __ziva32_crc32("1234", 0)), __ziva32_crc32("123456789", 0));
    // The hash comes back as an uppercase hex string that take consumes. A null input gives "0",
    // which differs from the result for "", and a second argument of 1 changes the result for the
    // same text.
    EXPECT_EQ(take(__ziva32_hash("", 0)), "811C9DC5");
    EXPECT_EQ(take(__ziva32_hash("abc", 0)), "1A47E90B");
    EXPECT_EQ(take(__ziva32_hash(nullptr, 0)), "0");
    EXPECT_NE(take(__ziva32_hash("abc", 1)), "1A47E90B");
}

TEST(Checksums, CombinAndPermut) {
    const struct {
        // combin is n choose k and permut is n!/(n-k)!. k > n or a negative n gives 0, and a
        // result above 2147483647 is held at 2147483647. For example, 33C16 = 1166803110 fits, but
        // 34C17 = 2333606220 does not, and 12P12 = 12! = 479001600.
        int n, k, combin, permut;
    } cases[] = {
        {5, 2, 10, 20},  {2, 5, 0, 0},        {5, 0, 1, 1},       {-1, 0, 0, 0},
        {40, 20, 2147483647, 2147483647}, {34, 17, 2147483647, 2147483647},
        {33, 16, 1166803110, 2147483647}, {20, 10, 184756, 2147483647}, {12, 12, 1, 479001600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << ", " << c.k);
        EXPECT_EQ(__ziva32_cbc(c.n, c.k), c.combin);
        EXPECT_EQ(__ziva32_permut(c.n, c.k), c.permut);
    }
}

TEST(Processes, ShellPassesTheWholeCommandAndEnvironSets) {
    host_win32::reset();
    // An empty or null command returns 0 and reaches no shim call.
    EXPECT_EQ(__ziva32_shell(""), 0);
    EXPECT_EQ(__ziva32_shell(nullptr), 0);
    std::string command = "cmd /c echo " + std::string(1000, 'x');
    // The shim records the full command line, past 1000 characters, and reports -1 because nothing
    // is started.
    EXPECT_EQ(__ziva32_shell(command.c_str()), -1);  // the host starts nothing
    EXPECT_EQ(host_win32::shim().last_command_line, command);
    // 40000 characters is more than the 32767-character Windows command-line limit.
    EXPECT_EQ(__ziva32_shell(std::string(40000, 'y').c_str()), -1);  // longer than Windows takes

    // The text splits at the first '=', so the value keeps its own "=": a=b.
    EXPECT_EQ(__ziva32_environ_set("ZIVA32_X=a=b"), 0);
    EXPECT_EQ(take(__ziva32_environ("ZIVA32_X")), "a=b");
    // An empty value removes the variable from the environment rather than storing "".
    EXPECT_EQ(__ziva32_environ_set("ZIVA32_X="), 0);
    EXPECT_EQ(host_win32::shim().environment.count("ZIVA32_X"), 0u);
    // Text with no '=', or with an empty name before it, is rejected with -1.
    EXPECT_EQ(__ziva32_environ_set("no equals sign"), -1);
    EXPECT_EQ(__ziva32_environ_set("=value"), -1);
    host_win32::reset();
}

// Sockets fail cleanly without a network: every result shows the failure.
TEST(Sockets, FailuresAreResults) {
    EXPECT_EQ(__ziva32_tcp_open(80), -1);
    // 70000 and 99999 lie outside the 16-bit port range.
    EXPECT_EQ(__ziva32_tcp_open(70000), -1);
    EXPECT_EQ(__ziva32_tcp_open_client("not an address", 80), -1);
    EXPECT_EQ(__ziva32_tcp_accept(-1), -1);
    EXPECT_EQ(__ziva32_tcp_send(-1, "x"), -1);
    EXPECT_EQ(take(__ziva32_tcp_recv(-1, 100)), "");
    EXPECT_EQ(take(__ziva32_udp_recv(5, 0)), "");
    EXPECT_EQ(__ziva32_udp_send(5, "1.2.3.4", 99999, "x"), -1);
    EXPECT_EQ(__ziva32_net_timeout(-1, 10), -1);
    EXPECT_EQ(__ziva32_cleanup(), 0);
}

// Each thread the runtime starts has its own ERR: errors raised at the same time in several
// threads never mix, and the main thread's ERR stays as it was.
TEST(ThreadState, EachThreadHasItsOwnErr) {
    host_win32::reset();
    // Stops the exit that __ziva32_error reaches from ending the test process.
    host_win32::shim().exit_returns = true;
    __ziva32_errclear();
    std::vector<int> seen(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &seen] {
            // Each thread enters its own runtime thread state before raising errors; ERR and ERL
            // live in that state.
            rt_thread_state state;
            // A failed ASSERT returns only from the lambda, leaving seen[t] at -1 so the check
            // after join reports it.
            ASSERT_TRUE(rt_thread_state_enter(&state));
            bool same = true;
            for (int i = 0; i < 2000; ++i) {
                __ziva32_error(100 + t);
                __ziva32_erl_set(i);
                // The values are read back right after they are written, 2000 times, while seven
                // other threads write different values; any sharing would show up as a mismatch.
                same = same && __ziva32_err_get() == 100 + t && __ziva32_err_code() == 100 + t &&
                       __ziva32_erl_get() == i;
            }
            // Each thread writes only its own slot, and the main thread reads the slots only after
            // join.
            seen[t] = same ? __ziva32_err_get() : -1;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(seen[t], 100 + t) << "thread " << t;
    // The main thread cleared ERR before starting the threads and never raised an error, so both
    // the call and the __ziva32_err variable must still read 0.
    EXPECT_EQ(__ziva32_err_get(), 0);
    EXPECT_EQ(__ziva32_err, 0);
    host_win32::reset();
}

}  // namespace
