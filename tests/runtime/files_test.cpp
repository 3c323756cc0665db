// Files, the file system and the console controls on the host, over the shim's in-memory file
// system: line and field reading, every OPEN mode, positions, GET and PUT, DIR$, and the error
// each failure raises.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/host_runtime.h"

namespace {

// A byte source over a string, for the pure readers.
struct memory_reader {
    // base must stay the first member, because memory_read and memory_unread cast the rt_reader
    // pointer back to memory_reader.
    rt_reader base;
    std::string bytes;
    size_t position = 0;
};

// Yields one byte per call and RT_READ_END once the string is used up; it never reports an error.
int memory_read(rt_reader* reader, rt_u8* out) {
    memory_reader* m = reinterpret_cast<memory_reader*>(reader);
    if (m->position >= m->bytes.size())
        return RT_READ_END;
    *out = static_cast<rt_u8>(m->bytes[m->position++]);
    return RT_READ_BYTE;
}

// Steps back one byte and assumes one was read. The line test's lone CR before "EF" needs the byte
// after the CR put back.
void memory_unread(rt_reader* reader) { --reinterpret_cast<memory_reader*>(reader)->position; }

// Everything the reader gives until the source ends.
std::vector<std::string> read_all(const std::string& bytes, int (*read)(rt_reader*, rt_text*)) {
    // The initializer fills base with the read and unread callbacks and bytes with the input;
    // position starts at 0.
    memory_reader m{{memory_read, memory_unread}, bytes};
    std::vector<std::string> out;
    for (;;) {
        rt_text text{};
        int result = read(&m.base, &text);
        // Any result other than RT_READ_BYTE ends the list. The text is released on that path too,
        // in case the reader allocated it.
        if (result != RT_READ_BYTE) {
            rt_text_release(&text);
            return out;
        }
        // Built from data and length so embedded NULs survive; a null data pointer stands for an
        // empty string.
        out.emplace_back(text.data != nullptr ? text.data : "", text.length);  // NUL bytes too
        rt_text_release(&text);
    }
}

TEST(TextReader, LinesEndAtLfCrLfOrALoneCrWithoutLosingAByte) {
    struct row {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Worked case: "\n\r\n\r" holds three terminators (LF, CR LF and a lone CR), so it gives three
    // empty lines. A final CR adds no extra empty line, and text after the last terminator still
    // forms a line.
    const row rows[] = {
        {"AB\r\nCD\rEF\nG", {"AB", "CD", "EF", "G"}},
        {"", {}},
        {"\n\r\n\r", {"", "", ""}},
        {"x\r", {"x"}},
        {"\r\rz", {"", "", "z"}},
        {std::string("a\0b\x7f\n", 5), {std::string("a\0b\x7f", 4)}},
        {std::string(10000, 'q') + "\nend", {std::string(10000, 'q'), "end"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.bytes.substr(0, 20));
        EXPECT_EQ(read_all(r.bytes, rt_read_line), r.lines);
    }
}

TEST(TextReader, FieldsSplitAtCommasAndLineEndsAndKeepQuotedCommas) {
    struct row {
        std::string bytes;
        std::vector<std::string> fields;
    };
    // Leading and trailing spaces go but inner ones stay. Text after a closing quote is dropped up
    // to the comma, an unterminated quote runs to the end, and two commas make an empty field.
    const row rows[] = {
        {"\"quoted, with comma\",42,-7\r\n", {"quoted, with comma", "42", "-7"}},
        {"  12 , x y  \rnext\n", {"12", "x y", "next"}},
        {"\"a\" tail,b\n\"unterminated", {"a", "b", "unterminated"}},
        {"1,,3", {"1", "", "3"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(read_all(r.bytes, rt_read_field), r.fields);
    }
}

// A raised error ends the program (closing every file); here the exit returns, so that the
// error's number can be read from ERR and the test goes on.
struct files_fixture : ::testing::Test {
    // exit_returns lets a raised error come back to the test instead of ending it. Closing all
    // files and zeroing ERR keep one test's state out of the next.
    void SetUp() override {
        host_win32::reset();
        host_win32::shim().exit_returns = true;
        __ziva32_file_close_all();
        __ziva32_err = 0;
    }
    void TearDown() override {
        __ziva32_file_close_all();
        __ziva32_err = 0;
        host_win32::reset();
    }
    // The shim's in-memory file system maps names to contents; operator[] creates an empty entry
    // for a new name.
    std::string& file(const std::string& name) { return host_win32::shim().files[name]; }
};

TEST_F(files_fixture, WrittenTextIsReadBackLineByLineAndFieldByField) {
    // The arguments are name, file number, mode and record length, and the call returns 1 on
    // success. Modes used here: 1 input, 2 output, 3 append, 4 binary, 5 random.
    ASSERT_EQ(__ziva32_file_open("t.txt", 1, 2, 0), 1);
    __ziva32_file_print_str(1, "A");
    __ziva32_file_print_zone(1);
    __ziva32_file_print_i32(1, -5);
    __ziva32_file_print_crlf(1);
    __ziva32_file_write_str(1, "x\"y");
    __ziva32_file_print_str(1, ",");
    __ziva32_file_write(1, 12);
    __ziva32_file_print_crlf(1);
    __ziva32_file_close(1);
    ASSERT_EQ(__ziva32_file_open("t.txt", 1, 3, 0), 1);  // APPEND
    __ziva32_file_print_str(1, "tail");
    __ziva32_file_close(1);
    // Worked output: the zone after "A" pads to column 14 with 13 spaces. WRITE wraps the string
    // in quotes without doubling the inner one, and the "," comes from the PRINT. APPEND adds
    // "tail" after the existing CR LF.
    EXPECT_EQ(file("t.txt"), "A             -5\r\n\"x\"y\",12\r\ntail");

    ASSERT_EQ(__ziva32_file_open("t.txt", 7, 1, 0), 1);
    // The buffer must come from the runtime's allocator, because the read frees it.
    char* line = rt_str_dup("old");  // replaced and freed by the first line
    EXPECT_EQ(__ziva32_line_input_file(7, &line), line);
    EXPECT_EQ(std::string(line), "A             -5");
    int number = 0;
    EXPECT_EQ(take(__ziva32_file_input_str(7, nullptr)), "x");  // the inner quote ends the field
    // The number is both returned and stored.
    EXPECT_EQ(__ziva32_file_input_i32(7, &number), 12);
    EXPECT_EQ(number, 12);
    // EOF is 0 while "tail" remains and -1 once its last byte is read.
    EXPECT_EQ(__ziva32_eof(7), 0);
    EXPECT_EQ(__ziva32_line_input_file(7, &line), line);
    EXPECT_EQ(std::string(line), "tail");
    EXPECT_EQ(__ziva32_eof(7), -1);
    EXPECT_EQ(__ziva32_err, 0);
    EXPECT_EQ(__ziva32_line_input_file(7, &line), nullptr);
    EXPECT_EQ(__ziva32_err, RT_ERR_INPUT_PAST_END);
    EXPECT_EQ(std::string(line), "tail");  // kept when nothing was read
    rt_free(line);
}

TEST_F(files_fixture, OutputTruncatesAndPositionsFollowGetPutAndSeek) {
    file("b.bin") = "0123456789";
    ASSERT_EQ(__ziva32_file_open("b.bin", 2, 4, 0), 1);  // BINARY keeps the content
    EXPECT_EQ(__ziva32_lof(2), 10);
    EXPECT_EQ(__ziva32_loc(2), 0);
    // A negative seek leaves the position at 0, as the next check reads it.
    __ziva32_seek(2, -5);
    EXPECT_EQ(__ziva32_seek_func(2), 0);
    int word = 0x0A0D0041;
    // The put writes 4 bytes at offset 8, overwriting "89" and growing the file from 10 to 12
    // bytes. The int's little-endian bytes are 'A', NUL, CR and LF.
    EXPECT_EQ(__ziva32_file_put(2, 1, 8, &word, 4), 1);
    EXPECT_EQ(file("b.bin"), std::string("01234567A\0\r\n", 12));
    int back = 0;
    EXPECT_EQ(__ziva32_file_get(2, 1, 8, &back, 4), 1);
    EXPECT_EQ(back, word);
    EXPECT_EQ(__ziva32_eof(2), -1);
    // A flag of 0 reads at the current position, which is now the end, so the get fails.
    EXPECT_EQ(__ziva32_file_get(2, 0, 0, &back, 4), 0);  // past the end
    EXPECT_EQ(__ziva32_err, RT_ERR_INPUT_PAST_END);
    __ziva32_file_close(2);

    ASSERT_EQ(__ziva32_file_open("b.bin", 2, 2, 0), 1);  // OUTPUT empties it
    EXPECT_EQ(__ziva32_lof(2), 0);
    __ziva32_file_close(2);

    // With record length 0, each GET or PUT takes its own item's size as the record length. Three
    // 4-byte ints therefore fill 12 bytes, whatever the order of record numbers.
    ASSERT_EQ(__ziva32_file_open("r.dat", 3, 5, 0), 1);  // RANDOM: records from 1
    for (int record : {3, 1, 2}) {
        int value = record * 111;
        EXPECT_EQ(__ziva32_file_put(3, 1, record, &value, 4), 1);
    }
    EXPECT_EQ(__ziva32_lof(3), 12);
    EXPECT_EQ(__ziva32_file_get(3, 1, 2, &back, 4), 1);
    EXPECT_EQ(back, 222);
    // Record 0 lies below the first record.
    EXPECT_EQ(__ziva32_file_get(3, 1, 0, &back, 4), 0);
    EXPECT_EQ(__ziva32_err, RT_ERR_BAD_RECORD_NUMBER);

    __ziva32_file_close(3);
    ASSERT_EQ(__ziva32_file_open("r.dat", 3, 5, 8), 1);  // records of 8 bytes
    int value = 7;
    EXPECT_EQ(__ziva32_file_put(3, 1, 2, &value, 4), 1);
    // Record 2 of 8-byte records starts at byte 8.
    EXPECT_EQ(file("r.dat").substr(8, 4), std::string("\7\0\0\0", 4));
    char* s = rt_str_dup("123456789");
    EXPECT_EQ(__ziva32_file_put_str(3, 1, 1, s), 0);  // longer than a record
    EXPECT_EQ(__ziva32_err, RT_ERR_BAD_RECORD_LENGTH);
    __ziva32_file_close(3);
    ASSERT_EQ(__ziva32_file_open("r.dat", 3, 5, 0), 1);
    rt_free(s);
    s = rt_str_dup("xyz");
    // "abcdef" fills bytes 0 to 5 as a six-byte record 1. The get with the 3-character "xyz" then
    // reads record 2 as bytes 3 to 5, which is "def".
    EXPECT_EQ(__ziva32_file_put_str(3, 1, 1, "abcdef"), 1);
    EXPECT_EQ(__ziva32_file_get_str(3, 1, 2, &s), s);  // records as long as the string
    EXPECT_EQ(take(s), "def");
}

TEST_F(files_fixture, FileNumbersAreCheckedAndFreeFileFindsTheLowest) {
    ASSERT_EQ(__ziva32_file_open("one", 1, 2, 0), 1);
    ASSERT_EQ(__ziva32_file_open("two", 2, 2, 0), 1);
    // Numbers 1 and 2 are taken, so the lowest free one is 3.
    EXPECT_EQ(__ziva32_freefile(), 3);
    ASSERT_EQ(__ziva32_file_open("three", 2, 2, 0), 1);  // number 2 again: "two" is closed first
    __ziva32_file_print_str(2, "3");
    EXPECT_EQ(file("two"), "");
    EXPECT_EQ(file("three"), "3");
    EXPECT_EQ(__ziva32_file_close(2), 1);
    EXPECT_EQ(__ziva32_file_close(2), 0);  // closing a closed number is harmless
    // 0, 256 and -1 are out of range, and 9 is in range but not open. Each raises the same error
    // and writes nothing.
    for (int n : {0, 256, -1, 9}) {
        SCOPED_TRACE(n);
        __ziva32_err = 0;
        __ziva32_file_print_str(n, "lost");
        EXPECT_EQ(__ziva32_err, RT_ERR_BAD_FILE_NUMBER);
    }
    EXPECT_EQ(file("one"), "");
    // The raised error reached the exit, which records it as the exit code.
    EXPECT_EQ(host_win32::shim().exit_code, RT_ERR_BAD_FILE_NUMBER);
}

TEST_F(files_fixture, EveryFailureRaisesItsError) {
    file("exists") = "x";
    file("other") = "y";
    struct row {
        const char* what;
        std::function<void()> action;
        int error;
    };
    const row rows[] = {
        {"missing input", [] { __ziva32_file_open("missing", 1, 1, 0); }, RT_ERR_FILE_NOT_FOUND},
        {"number 0", [] { __ziva32_file_open("exists", 0, 0, 0); }, RT_ERR_BAD_FILE_NUMBER},
        {"empty name", [] { __ziva32_file_open("", 1, 0, 0); }, RT_ERR_BAD_FILE_NAME},
        {"write to input",
         [] {
             __ziva32_file_open("exists", 1, 1, 0);
             __ziva32_file_print_str(1, "no");
         },
         RT_ERR_BAD_FILE_MODE},
        {"short write",
         [] {
             __ziva32_file_open("new", 1, 2, 0);
             // The shim lets two bytes through, so the four-byte write comes up short.
             host_win32::shim().writes_fail_after = 2;
             __ziva32_file_print_str(1, "four");
         },
         RT_ERR_DISK_FULL},
        {"kill missing", [] { __ziva32_kill("missing"); }, RT_ERR_FILE_NOT_FOUND},
        {"rename onto a file", [] { __ziva32_name_rename("exists", "other"); }, RT_ERR_FILE_EXISTS},
        {"copy missing", [] { __ziva32_filecopy("missing", "x"); }, RT_ERR_FILE_NOT_FOUND},
        {"chdir missing", [] { __ziva32_chdir("nowhere"); }, RT_ERR_PATH_NOT_FOUND},
        {"rmdir missing", [] { __ziva32_rmdir("nowhere"); }, RT_ERR_PATH_NOT_FOUND},
        {"getattr missing", [] { __ziva32_getattr("missing"); }, RT_ERR_FILE_NOT_FOUND},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        __ziva32_err = 0;
        r.action();
        EXPECT_EQ(__ziva32_err, r.error);
        // Closing all files and lifting the write limit keep one row's state out of the next.
        __ziva32_file_close_all();
        host_win32::shim().writes_fail_after = -1;
    }
}

TEST_F(files_fixture, FileSystemCommandsAndDirectorySearch) {
    file("a1.txt") = "1";
    file("a2.txt") = "2";
    file("b.dat") = "3";
    EXPECT_EQ(__ziva32_mkdir("adir"), 0);
    // Once the matches are exhausted, DIR$ keeps returning an empty string.
    EXPECT_EQ(take(__ziva32_dir("a*")), "a1.txt");  // the directory is not listed
    EXPECT_EQ(take(__ziva32_dir_next()), "a2.txt");
    EXPECT_EQ(take(__ziva32_dir_next()), "");
    EXPECT_EQ(take(__ziva32_dir_next()), "");
    EXPECT_EQ(take(__ziva32_dir("")), "a1.txt");
    EXPECT_EQ(take(__ziva32_dir("*.none")), "");

    EXPECT_EQ(__ziva32_filecopy("a1.txt", "b.dat"), 0);  // an existing target is overwritten
    EXPECT_EQ(file("b.dat"), "1");
    EXPECT_EQ(__ziva32_name_rename("b.dat", "c.dat"), 0);
    EXPECT_EQ(host_win32::shim().files.count("b.dat"), 0u);
    EXPECT_EQ(__ziva32_kill("c.dat"), 0);
    // 0x10 is the directory attribute bit.
    EXPECT_EQ(__ziva32_getattr("adir") & 0x10, 0x10);
    __ziva32_setattr_rt("a1.txt", 1);
    EXPECT_EQ(__ziva32_getattr("a1.txt"), 1);
    EXPECT_EQ(__ziva32_chdir("adir"), 0);
    EXPECT_EQ(take(__ziva32_curdir()), "adir");
    host_win32::shim().current_directory = std::string(400, 'd');
    EXPECT_EQ(take(__ziva32_curdir()), std::string(400, 'd'));  // longer than a path buffer
    EXPECT_EQ(__ziva32_rmdir("adir"), 0);
    EXPECT_EQ(__ziva32_err, 0);
}

TEST(ConsoleControl, ColorLocateAndWidthOnAConsole) {
    host_win32::reset();
    host_win32::state& s = host_win32::shim();
    s.console = true;
    __ziva32_console_color(14, 1);
    // The background goes in the high four bits and the foreground in the low four: 1 * 16 + 14 =
    // 0x1E.
    EXPECT_EQ(s.console_attributes, 0x1E);
    __ziva32_console_color(2, -1);  // the background stays
    EXPECT_EQ(s.console_attributes, 0x12);
    // LOCATE takes a 1-based row and column while the console cursor is 0-based, so 3, 7 becomes y
    // 2, x 6. CSRLIN reports the 1-based row and POS the stored column, as read back below.
    __ziva32_console_locate(3, 7);
    EXPECT_EQ(s.cursor_y, 2);
    EXPECT_EQ(s.cursor_x, 6);
    EXPECT_EQ(__ziva32_console_csrlin(), 3);
    EXPECT_EQ(__ziva32_console_pos(), 6);
    // The width is clamped to 20 through 240 columns, and the buffer height stays 300.
    for (auto [asked, columns] : {std::pair{300, 240}, std::pair{5, 20}, std::pair{100, 100}}) {
        __ziva32_console_width(asked);
        EXPECT_EQ(s.buffer_width, columns);
        EXPECT_EQ(s.buffer_height, 300);
    }
    host_win32::reset();
}

TEST(ConsoleControl, RedirectedOutputReportsTheColumnPrintedTo) {
    host_win32::reset();
    // The line end puts the column at 0 before printing, so POS counts just "abcd".
    __ziva32_print_crlf();
    __ziva32_print_str("abcd");
    EXPECT_EQ(__ziva32_console_pos(), 4);
    __ziva32_console_color(14, 1);  // no console: nothing to set, nothing fails
    __ziva32_write_str("q");
    // WRITE quotes strings and prints numbers bare, with nothing between the two items.
    __ziva32_write_stmt(-3);
    EXPECT_EQ(host_win32::shim().stdout_text, "\r\nabcd\"q\"-3");
    host_win32::reset();
}

}  // namespace
