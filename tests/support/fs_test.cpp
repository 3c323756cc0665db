/*
 * Tests the file-system support layer. Path normalization, directory extraction and root prefixes
 * work purely on string views. The read, write, writer and make_directory tests use files on disk
 * inside a zrv_test::temp_dir. The normalize helper wraps zrv_path_normalize, turns the owned
 * result into a std::string and releases it. Reads are checked to return every byte plus a zero
 * byte just past the content, at lengths around a 16384-byte chunk and from a pipe of unknown
 * length.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/fs.h"
#include "common/test_support.h"

namespace {

std::string normalize(const std::string& path) {
    zrv_owned_string out{};
    EXPECT_EQ(zrv_path_normalize(zrv_sv(path.data(), path.size()), &out), ZRV_STATUS_OK);
    std::string result = zrv_test::text(out);
    zrv_owned_string_release(&out);
    return result;
}

}  // namespace

TEST(PathNormalize, Examples) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"a/b/../c", "a/c"},
        {"../x", "../x"},
        {"/../x", "/x"},
        {"C:/a/./b/", "C:/a/b"},
        {"C:x/../../y", "C:../y"},
        {"//srv/share/../d", "//srv/share/d"},
        {"a/..", "."},
        {"a\\b\\..\\c", "a/c"},
        {"\\\\srv\\share\\..\\d", "//srv/share/d"},
        {"", ""},
        {".", "."},
        {"/", "/"},
        {"C:", "C:"},
        {"C:/", "C:/"},
        {"C:\\\\\\a", "C:/a"},
        {"a//b///c", "a/b/c"},
        {"../../a/../b", "../../b"},
        {"///x/./y", "//x/y"},  // two leading separators make a UNC prefix
    };
    // In these cases ".." cannot climb above a root ("/../x" gives "/x") but stays in front of a
    // relative path. A drive-relative "C:" keeps its prefix. "//srv/share" is a root that ".."
    // cannot pop. Backslashes become slashes and separator runs collapse. A trailing separator is
    // dropped except when it is part of a root such as "C:/". "a/.." becomes ".".
    for (const auto& c : cases)
        EXPECT_EQ(normalize(c.input), c.expected) << "input: " << c.input;
}

TEST(PathNormalize, RejectsNullOut) {
    EXPECT_EQ(zrv_path_normalize(zrv_sv("a"), nullptr), ZRV_STATUS_INVALID_ARGUMENT);
    zrv_owned_string out{};
    // A view with null data but a length of 3 is rejected, as is a null out.
    EXPECT_EQ(zrv_path_normalize(zrv_string_view{nullptr, 3}, &out), ZRV_STATUS_INVALID_ARGUMENT);
}

TEST(PathDirectory, EndsAtTheLastSeparator) {
    const struct {
        const char* path;
        const char* directory;
    } cases[] = {
        {"/work/src/prog.bas", "/work/src/"}, {"C:/a/b", "C:/a/"}, {"/x", "/"},
        {"dir/", "dir/"},                      {"prog.bas", ""},    {"", ""},
    };
    // The directory keeps the trailing separator. A path without one, or an empty path, yields an
    // empty view.
    for (const auto& c : cases) {
        zrv_string_view directory = zrv_path_directory(zrv_sv(c.path));
        EXPECT_EQ(zrv_test::text(directory), c.directory) << c.path;
    }
    EXPECT_EQ(zrv_path_directory(zrv_string_view{nullptr, 0}).length, 0u);
}

TEST(Fs, RootPrefixLength) {
    EXPECT_EQ(zrv_fs_root_prefix_length(zrv_sv("C:/a")), 3u);
    EXPECT_EQ(zrv_fs_root_prefix_length(zrv_sv("C:a")), 2u);
    // The UNC root "//srv/share" is 2+3+1+5 = 11 characters and excludes the slash after share.
    // "C:a" counts only the 2 drive characters.
    EXPECT_EQ(zrv_fs_root_prefix_length(zrv_sv("//srv/share/x")), 11u);
    EXPECT_EQ(zrv_fs_root_prefix_length(zrv_sv("/x")), 1u);
    EXPECT_EQ(zrv_fs_root_prefix_length(zrv_sv("x/y")), 0u);
}

TEST(Fs, ErrnoMapping) {
    EXPECT_EQ(zrv_fs_status_from_errno(0), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_fs_status_from_errno(ENOENT), ZRV_STATUS_NOT_FOUND);
    EXPECT_EQ(zrv_fs_status_from_errno(ENOMEM), ZRV_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(zrv_fs_status_from_errno(EEXIST), ZRV_STATUS_ALREADY_EXISTS);
    EXPECT_EQ(zrv_fs_status_from_errno(EINVAL), ZRV_STATUS_INVALID_ARGUMENT);
    // File-table, file-size and name-length errors all map to ZRV_STATUS_LIMIT_EXCEEDED. EACCES
    // has no status of its own and maps to ZRV_STATUS_IO_ERROR.
    for (int e : {ENFILE, EMFILE, EFBIG, ENAMETOOLONG})
        EXPECT_EQ(zrv_fs_status_from_errno(e), ZRV_STATUS_LIMIT_EXCEEDED);
    EXPECT_EQ(zrv_fs_status_from_errno(EACCES), ZRV_STATUS_IO_ERROR);
}

TEST(Fs, WriteCreatesParentsAndReadBackHasSentinel) {
    zrv_test::temp_dir dir;
    const std::string target = dir.file("out/dir/a.exe");
    // The bytes include a zero, so the string is built with an explicit length of 4.
    const std::string bytes("MZ\0\x01", 4);
    ASSERT_EQ(zrv_file_write_all(zrv_sv(target.c_str()), bytes.data(), bytes.size()), ZRV_STATUS_OK);
    // write_all created both missing parent directories.
    EXPECT_TRUE(zrv_fs_path_is_directory(zrv_sv(dir.file("out").c_str())));
    EXPECT_TRUE(zrv_fs_path_is_directory(zrv_sv(dir.file("out/dir").c_str())));

    zrv_file_data data{};
    ASSERT_EQ(zrv_file_read_all(zrv_sv(target.c_str()), &data), ZRV_STATUS_OK);
    ASSERT_EQ(data.bytes.size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.bytes.data), 4), bytes);
    // A byte past the content is allocated and set to zero.
    ASSERT_GT(data.bytes.capacity, data.bytes.size);
    EXPECT_EQ(data.bytes.data[4], 0);
    zrv_file_data_release(&data);
}

TEST(Fs, ReadLargeFileInChunks) {
    zrv_test::temp_dir dir;
    const std::string target = dir.file("big.bin");
    // 32768 bytes end exactly on a chunk boundary, so the zero byte still needs room beyond the
    // last full chunk.
    std::string contents(16384 * 2, 'q');  // an exact multiple of the chunk size
    zrv_test::write_file(target, contents);
    zrv_file_data data{};
    ASSERT_EQ(zrv_file_read_all(zrv_sv(target.c_str()), &data), ZRV_STATUS_OK);
    EXPECT_EQ(data.bytes.size, contents.size());
    EXPECT_EQ(data.bytes.data[contents.size()], 0);
    zrv_file_data_release(&data);
}

TEST(Fs, ReadGivesBackEveryByteWhateverTheLength) {
    zrv_test::temp_dir dir;
    // The lengths cover an empty file, just below, at and above 16384, and larger sizes. Each byte
    // depends on both position and length, so shifted or stale data would mismatch. For length 1,
    // byte 0 is 1.
    const size_t lengths[] = {0, 1, 16383, 16384, 16385, 65536 + 3, (size_t{1} << 20) + 7};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        std::string contents(length, '\0');
        for (size_t i = 0; i < length; ++i)
            contents[i] = static_cast<char>((i * 131 + length) % 251);
        const std::string target = dir.file("sized_" + std::to_string(length) + ".bin");
        zrv_test::write_file(target, contents);
        zrv_file_data data{};
        ASSERT_EQ(zrv_file_read_all(zrv_sv(target.c_str()), &data), ZRV_STATUS_OK);
        ASSERT_EQ(data.bytes.size, length);
        // memcmp is skipped for an empty file, where there is nothing to compare.
        EXPECT_TRUE(length == 0 || std::memcmp(data.bytes.data, contents.data(), length) == 0);
        ASSERT_GT(data.bytes.capacity, data.bytes.size);
        EXPECT_EQ(data.bytes.data[length], 0);
        zrv_file_data_release(&data);
    }
}

#ifndef _WIN32
// A pipe cannot tell its length: the reader grows as the bytes come.
TEST(Fs, ReadsAStreamThatCannotTellItsLength) {
    zrv_test::temp_dir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string contents(100000, 'p');
    contents[99999] = 'z';
    // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on a thread
    // while read_all opens the reading end. The final 'z' shows whether the tail arrived.
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "wb");
        if (out != nullptr) {
            std::fwrite(contents.data(), 1, contents.size(), out);
            std::fclose(out);
        }
    });
    zrv_file_data data{};
    zrv_status status = zrv_file_read_all(zrv_sv(fifo.c_str()), &data);
    writer.join();
    ASSERT_EQ(status, ZRV_STATUS_OK);
    ASSERT_EQ(data.bytes.size, contents.size());
    EXPECT_EQ(std::memcmp(data.bytes.data, contents.data(), contents.size()), 0);
    EXPECT_EQ(data.bytes.data[contents.size()], 0);
    zrv_file_data_release(&data);
}
#endif

TEST(Fs, WriterWritesPiecesAndRemovesWhatIsNotKept) {
    zrv_test::temp_dir dir;
    const struct {
        const char* name;
        bool keep;
    } cases[] = {{"kept/out.txt", true}, {"dropped/out.txt", false}};
    // Piece sizes come from i*997 % 5000, so i=0 writes nothing, i=1 writes 997 and i=6 writes
    // 982. Closing with keep false removes the file, so the later read gives ZRV_STATUS_NOT_FOUND.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.file(c.name);
        zrv_file_writer writer{};
        ASSERT_EQ(zrv_file_writer_open(&writer, zrv_sv(target.c_str())), ZRV_STATUS_OK);
        std::string expected;
        for (int i = 0; i < 50; ++i) {
            std::string piece(static_cast<size_t>(i * 997 % 5000), static_cast<char>('a' + i % 26));
            expected += piece;
            ASSERT_EQ(zrv_file_writer_write(&writer, piece.data(), piece.size()), ZRV_STATUS_OK);
        }
        ASSERT_EQ(zrv_file_writer_close(&writer, c.keep), ZRV_STATUS_OK);
        EXPECT_EQ(writer.stream, nullptr);
        zrv_file_data data{};
        zrv_status read = zrv_file_read_all(zrv_sv(target.c_str()), &data);
        if (c.keep) {
            ASSERT_EQ(read, ZRV_STATUS_OK);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data.bytes.data), data.bytes.size), expected);
        } else {
            EXPECT_EQ(read, ZRV_STATUS_NOT_FOUND);
        }
        // The data record is released even after a failed read.
        zrv_file_data_release(&data);
    }
    // A directory in the way fails at the opening; a closed writer takes no writes.
    zrv_file_writer writer{};
    // The path is the directory made by the kept case, so opening fails with ZRV_STATUS_IO_ERROR.
    // A later write gives ZRV_STATUS_INVALID_STATE, while closing the unopened writer still
    // succeeds.
    EXPECT_EQ(zrv_file_writer_open(&writer, zrv_sv(dir.file("kept").c_str())), ZRV_STATUS_IO_ERROR);
    EXPECT_EQ(writer.stream, nullptr);
    EXPECT_EQ(zrv_file_writer_write(&writer, "x", 1), ZRV_STATUS_INVALID_STATE);
    EXPECT_EQ(zrv_file_writer_close(&writer, true), ZRV_STATUS_OK);
}

TEST(Fs, ReadMissingFileIsNotFoundAndLeavesRecord) {
    zrv_test::temp_dir dir;
    zrv_file_data data{};
    EXPECT_EQ(zrv_file_read_all(zrv_sv(dir.file("missing.bas").c_str()), &data), ZRV_STATUS_NOT_FOUND);
    // A failed read leaves both the bytes and the path null.
    EXPECT_EQ(data.bytes.data, nullptr);
    EXPECT_EQ(data.path.data, nullptr);
}

TEST(Fs, MakeDirectory) {
    zrv_test::temp_dir dir;
    // An empty path is accepted. An existing directory is also accepted.
    EXPECT_EQ(zrv_fs_make_directory(zrv_sv("")), ZRV_STATUS_OK);
    const std::string sub = dir.file("sub");
    EXPECT_EQ(zrv_fs_make_directory(zrv_sv(sub.c_str())), ZRV_STATUS_OK);
    EXPECT_EQ(zrv_fs_make_directory(zrv_sv(sub.c_str())), ZRV_STATUS_OK);  // existing directory
    zrv_test::write_file(dir.file("plain"), "x");
    // An existing plain file gives ZRV_STATUS_ALREADY_EXISTS. A missing parent gives
    // ZRV_STATUS_NOT_FOUND, because make_directory creates no parents, unlike write_all.
    EXPECT_EQ(zrv_fs_make_directory(zrv_sv(dir.file("plain").c_str())), ZRV_STATUS_ALREADY_EXISTS);
    EXPECT_EQ(zrv_fs_make_directory(zrv_sv(dir.file("no/such").c_str())), ZRV_STATUS_NOT_FOUND);
}
