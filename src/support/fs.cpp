/*
 * Normalises paths given as views to a '/'-separated form, creates directories, and reads and
 * writes whole files through the platform layer. Normalisation first classifies a drive, UNC or
 * root prefix, then collects the remaining segments while resolving '.' and '..', and finally
 * writes the prefix and joins the segments. Reading a file and opening a writer both normalise
 * first, so zrv_file_data and zrv_file_writer keep the normalised path. A writer creates the
 * parent directories before opening, records its first failed write, and close reports that
 * failure and can remove the partial file. errno values from the platform calls are mapped to
 * zrv_status codes.
 */
#include "support/fs.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/fs_platform.h"

// ---- small helpers ------------------------------------------------------------

bool zrv_fs_is_separator(char c) { return c == '/' || c == '\\'; }

// The cast to unsigned char keeps bytes above 127 in range for isalpha.
bool zrv_fs_is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool zrv_fs_view_equals_cstr(zrv_string_view view, const char* text) {
    return zrv_string_view_equals(view, zrv_sv(text));
}

zrv_status zrv_fs_push_segment(zrv_buffer* segments, zrv_string_view segment) {
    return zrv_buffer_push(segments, segment);
}

// Gives an empty view for an empty list or a buffer that does not hold views.
zrv_string_view zrv_fs_last_segment(const zrv_buffer* segments) {
    if (!zrv_buffer_holds<zrv_string_view>(segments) || segments->count == 0)
        return zrv_string_view{};
    return *zrv_buffer_at<zrv_string_view>(segments, segments->count - 1);
}

void zrv_fs_pop_segment(zrv_buffer* segments) {
    // Only the count drops; the popped view points into the path being scanned, so nothing is
    // freed.
    if (segments != nullptr && segments->count != 0)
        segments->count -= 1;
}

zrv_status zrv_fs_builder_append_chars(zrv_string_builder* builder, const char* chars, uint64_t count) {
    return zrv_string_builder_append(builder, zrv_sv(chars, count));
}

zrv_status zrv_fs_builder_append_char(zrv_string_builder* builder, char c) {
    return zrv_fs_builder_append_chars(builder, &c, 1);
}

zrv_status zrv_fs_blob_ensure_sentinel(zrv_blob* blob) {
    if (blob == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // With spare capacity the NUL is written in place; otherwise the capacity grows by exactly one
    // byte. The size never changes, so the sentinel stays outside the counted bytes.
    if (blob->size < blob->capacity) {
        blob->data[blob->size] = 0;
        return ZRV_STATUS_OK;
    }
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(blob->data, blob->capacity + 1));
    if (grown == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    blob->data = grown;
    blob->capacity += 1;
    blob->data[blob->size] = 0;
    return ZRV_STATUS_OK;
}


// Descriptor, size and name-length limits become LIMIT_EXCEEDED, and every errno not listed
// becomes IO_ERROR.
zrv_status zrv_fs_status_from_errno(int error_number) {
    switch (error_number) {
    case 0:
        return ZRV_STATUS_OK;
    case ENOENT:
        return ZRV_STATUS_NOT_FOUND;
    case ENOMEM:
        return ZRV_STATUS_OUT_OF_MEMORY;
    case EEXIST:
        return ZRV_STATUS_ALREADY_EXISTS;
    case EINVAL:
        return ZRV_STATUS_INVALID_ARGUMENT;
    case ENFILE:
    case EMFILE:
    case EFBIG:
    case ENAMETOOLONG:
        return ZRV_STATUS_LIMIT_EXCEEDED;
    default:
        return ZRV_STATUS_IO_ERROR;
    }
}

// ---- path normalisation ---------------------------------------------------------

namespace {

// Examples of each kind: relative "a/b", drive_relative "C:a", drive_absolute "C:/a", unc
// "//server/share", rooted "/a".
enum class path_prefix { relative, drive_relative, drive_absolute, unc, rooted };

struct prefix_info {
    path_prefix kind;
    uint64_t resume;  // where segment scanning starts
    char drive;
};

prefix_info classify_prefix(zrv_string_view path) {
    const char* p = path.data;
    uint64_t n = path.length;
    if (n >= 2 && zrv_fs_is_alpha(p[0]) && p[1] == ':') {
        if (n >= 3 && zrv_fs_is_separator(p[2])) {
            uint64_t i = 3;
            while (i < n && zrv_fs_is_separator(p[i]))
                ++i;
            return {path_prefix::drive_absolute, i, p[0]};
        }
        return {path_prefix::drive_relative, 2, p[0]};
    }
    // Resume is 2 here, so the server and share names become the first two kept segments.
    if (n >= 2 && zrv_fs_is_separator(p[0]) && zrv_fs_is_separator(p[1]))
        return {path_prefix::unc, 2, 0};
    if (n >= 1 && zrv_fs_is_separator(p[0])) {
        uint64_t i = 1;
        while (i < n && zrv_fs_is_separator(p[i]))
            ++i;
        return {path_prefix::rooted, i, 0};
    }
    return {path_prefix::relative, 0, 0};
}

zrv_status collect_segments(zrv_string_view path, const prefix_info& prefix, zrv_buffer* kept) {
    // The UNC server and share are never popped by '..'. Only relative and drive-relative paths
    // may keep a '..' that climbs above their start.
    const size_t protected_count = prefix.kind == path_prefix::unc ? 2 : 0;
    const bool may_climb = prefix.kind == path_prefix::relative || prefix.kind == path_prefix::drive_relative;
    uint64_t i = prefix.resume;
    while (i < path.length) {
        while (i < path.length && zrv_fs_is_separator(path.data[i]))
            ++i;
        uint64_t start = i;
        while (i < path.length && !zrv_fs_is_separator(path.data[i]))
            ++i;
        // This happens only at the end of the path, after trailing separators.
        if (i == start)
            continue;
        zrv_string_view segment{path.data + start, i - start};
        if (zrv_fs_view_equals_cstr(segment, "."))
            continue;
        if (zrv_fs_view_equals_cstr(segment, "..")) {
            // A '..' cancels the last kept segment unless that segment is itself '..'. For
            // example, relative "a/../../b" keeps "..", "b" and gives "../b", while rooted "/../b"
            // drops the '..' and gives "/b".
            if (kept->count > protected_count && !zrv_fs_view_equals_cstr(zrv_fs_last_segment(kept), "..")) {
                zrv_fs_pop_segment(kept);
                continue;
            }
            if (!may_climb)
                continue;
        }
        ZRV_TRY(zrv_fs_push_segment(kept, segment));
    }
    return ZRV_STATUS_OK;
}

// Backslashes in the prefix come out as '/', and the drive letter keeps its case.
zrv_status write_prefix(zrv_string_builder* out, const prefix_info& prefix) {
    switch (prefix.kind) {
    case path_prefix::unc:
        return zrv_string_builder_append_cstr(out, "//");
    case path_prefix::drive_absolute:
        ZRV_TRY(zrv_fs_builder_append_char(out, prefix.drive));
        return zrv_string_builder_append_cstr(out, ":/");
    case path_prefix::rooted:
        return zrv_fs_builder_append_char(out, '/');
    case path_prefix::drive_relative:
        ZRV_TRY(zrv_fs_builder_append_char(out, prefix.drive));
        return zrv_fs_builder_append_char(out, ':');
    case path_prefix::relative:
        break;
    }
    return ZRV_STATUS_OK;
}

zrv_status build_normalized(zrv_string_view path, zrv_string_builder* out, zrv_buffer* kept) {
    prefix_info prefix = classify_prefix(path);
    ZRV_TRY(collect_segments(path, prefix, kept));
    ZRV_TRY(write_prefix(out, prefix));
    const bool two_char_prefix = prefix.kind == path_prefix::drive_relative || prefix.kind == path_prefix::unc;
    for (size_t s = 0; s < kept->count; ++s) {
        // After "C:" or "//" no separator goes before the first segment, giving "C:a" and
        // "//server"; each later segment gets one '/'.
        bool bare_prefix = two_char_prefix && out->length == 2;
        if (out->length != 0 && out->data[out->length - 1] != '/' && !bare_prefix)
            ZRV_TRY(zrv_fs_builder_append_char(out, '/'));
        ZRV_TRY(zrv_string_builder_append(out, *zrv_buffer_at<zrv_string_view>(kept, s)));
    }
    // A relative path that reduces to nothing, such as "a/.." or "./", becomes "."; an empty input
    // stays empty.
    if (out->length == 0 && path.length != 0 && prefix.kind == path_prefix::relative)
        ZRV_TRY(zrv_fs_builder_append_char(out, '.'));
    return ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_path_normalize(zrv_string_view path, zrv_owned_string* out) {
    // A null data pointer with length 0 is an empty path and is accepted.
    if (out == nullptr || (path.data == nullptr && path.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_builder text{};
    zrv_buffer kept{};
    auto cleanup = zrv_scope_guard([&] {
        zrv_string_builder_release(&text);
        zrv_buffer_release(&kept);
    });
    ZRV_TRY(zrv_buffer_init_for<zrv_string_view>(&kept, 8));
    ZRV_TRY(build_normalized(path, &text, &kept));
    return zrv_owned_string_assign(out, zrv_sv(text));
}

zrv_string_view zrv_path_directory(zrv_string_view path) {
    uint64_t length = path.data == nullptr ? 0 : path.length;
    // Scans back to the last '/' and keeps it, so "a/b/c" gives "a/b/" and "c" gives an empty
    // view. Backslashes are not looked at.
    while (length != 0 && path.data[length - 1] != '/')
        --length;
    return zrv_sv(path.data, length);
}

// ---- directories ----------------------------------------------------------------

uint64_t zrv_fs_root_prefix_length(zrv_string_view path) {
    const char* p = path.data;
    uint64_t n = path.length;
    // The length of the prefix that must already exist: "C:/" gives 3, "C:" gives 2, "/" gives 1
    // and a relative path gives 0. For "//srv/share/x" the two segment scans stop at index 11, the
    // '/' after "share". Only '/' is recognised as a separator.
    if (n >= 3 && zrv_fs_is_alpha(p[0]) && p[1] == ':' && p[2] == '/')
        return 3;
    if (n >= 2 && zrv_fs_is_alpha(p[0]) && p[1] == ':')
        return 2;
    if (n >= 2 && p[0] == '/' && p[1] == '/') {
        uint64_t i = 2;
        for (int segment = 0; segment < 2; ++segment) {
            while (i < n && p[i] == '/')
                ++i;
            while (i < n && p[i] != '/')
                ++i;
        }
        return i;
    }
    if (n >= 1 && p[0] == '/')
        return 1;
    return 0;
}

// Copies a view into a NUL-terminated owned string for the platform calls.
static zrv_status terminated_copy(zrv_string_view path, zrv_owned_string* out) {
    if (path.data == nullptr && path.length != 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // An empty view can leave the owned string without storage, so one is initialised with size 1
    // to avoid handing the platform call a null pointer.
    ZRV_TRY(zrv_owned_string_assign(out, path));
    if (out->data == nullptr)
        return zrv_owned_string_init(out, 1);
    return ZRV_STATUS_OK;
}

bool zrv_fs_path_is_directory(zrv_string_view path) {
    zrv_owned_string text{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&text); });
    // A path that cannot be copied counts as not a directory.
    return terminated_copy(path, &text) == ZRV_STATUS_OK && zrv_platform_is_directory(text.data);
}

zrv_status zrv_fs_make_directory(zrv_string_view path) {
    // An empty path names nothing to create and succeeds.
    if (path.length == 0)
        return ZRV_STATUS_OK;
    if (zrv_fs_path_is_directory(path))
        return ZRV_STATUS_OK;
    zrv_owned_string text{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&text); });
    ZRV_TRY(terminated_copy(path, &text));
    int error_number = zrv_platform_make_directory(text.data);
    if (error_number == 0)
        return ZRV_STATUS_OK;
    // This covers a directory created between the check above and mkdir; a plain file with that
    // name still fails.
    if (error_number == EEXIST && zrv_platform_is_directory(text.data))
        return ZRV_STATUS_OK;
    return zrv_fs_status_from_errno(error_number);
}

zrv_status zrv_fs_ensure_parent_directories(zrv_string_view path) {
    if (path.data == nullptr && path.length != 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    uint64_t root = zrv_fs_root_prefix_length(path);
    for (uint64_t i = 1; i < path.length; ++i) {
        // Each '/' past the root prefix ends a parent, and the parents are created from the
        // outermost in: "out/obj/a.o" creates "out" and then "out/obj". The last component is not
        // created unless a trailing '/' follows it.
        if (path.data[i] != '/' || i <= root)
            continue;
        ZRV_TRY(zrv_fs_make_directory(zrv_string_view{path.data, i}));
    }
    return ZRV_STATUS_OK;
}

// ---- whole files ------------------------------------------------------------------

void zrv_file_data_release(zrv_file_data* data) {
    if (data == nullptr)
        return;
    zrv_owned_string_release(&data->path);
    zrv_blob_release(&data->bytes);
    *data = zrv_file_data{};
}

std::FILE* zrv_file_open(zrv_string_view path, const char* mode) {
    zrv_owned_string text{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&text); });
    // errno is cleared so the caller sees only this call's cause, and any failed copy is reported
    // as ENOMEM.
    errno = 0;
    if (terminated_copy(path, &text) != ZRV_STATUS_OK) {
        errno = ENOMEM;
        return nullptr;
    }
    return zrv_platform_open_file(text.data, mode);
}

void zrv_file_remove(zrv_string_view path) {
    zrv_owned_string text{};
    // An empty path is skipped, and failures of the copy or of the removal are ignored.
    if (path.length != 0 && terminated_copy(path, &text) == ZRV_STATUS_OK)
        zrv_platform_remove_file(text.data);
    zrv_owned_string_release(&text);
}

// The length of a stream that can tell it (a regular file), or 0.
static uint64_t stream_length(std::FILE* stream) {
    // The second seek returns to byte 0 for the read. An unseekable stream, or an ftell failure
    // returning -1, gives 0, which read_stream treats as an unknown length.
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    long length = std::ftell(stream);
    if (std::fseek(stream, 0, SEEK_SET) != 0)
        return 0;
    return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// Reads straight into the blob, which is sized for the whole file (and its sentinel) up front
// when the file tells its length, so a large source is neither copied nor grown on the way.
static zrv_status read_stream(std::FILE* stream, zrv_blob* bytes) {
    constexpr size_t kMinimumRoom = 16384;
    uint64_t length = stream_length(stream);
    // Clears any error or end-of-file state left by the length probe, so the final ferror reflects
    // only the reads.
    std::clearerr(stream);
    // The length is only a hint: a directory opens on some hosts and tells a length that no
    // memory holds (asking for that much may abort the process rather than fail); reading it then
    // fails as it always has. No file the tools read comes near 4 GiB.
    constexpr uint64_t kLargestTrusted = UINT32_MAX;
    // For a 1000-byte file, 1001 bytes are reserved. The extra byte holds the sentinel and also
    // makes the whole-file fread return less than it asked for, which ends the loop after one
    // read. An unknown or oversized length, or a failed reserve, sets length to 0 and falls back
    // to stepwise reads.
    if (length == 0 || length > kLargestTrusted ||
        zrv_blob_reserve(bytes, static_cast<size_t>(length) + 1) != ZRV_STATUS_OK)
        length = 0;
    for (;;) {
        size_t free_room = bytes->capacity - bytes->size;
        // A full blob always grows. Without a length hint it also grows whenever fewer than 16384
        // bytes are free, so each read asks for at least that much.
        if (free_room == 0 || (length == 0 && free_room < kMinimumRoom))
            ZRV_TRY(zrv_blob_reserve(bytes, bytes->size + kMinimumRoom));
        size_t room = bytes->capacity - bytes->size;
        size_t got = std::fread(bytes->data + bytes->size, 1, room, stream);
        bytes->size += got;
        if (got < room)
            break;  // the end of the file, or an error
    }
    // On an error the bytes read so far stay in the blob, and zrv_file_read_all's guard releases
    // them.
    return std::ferror(stream) ? ZRV_STATUS_IO_ERROR : ZRV_STATUS_OK;
}

zrv_status zrv_file_read_all(zrv_string_view path, zrv_file_data* out) {
    if (out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_file_data loaded{};
    auto cleanup = zrv_scope_guard([&] { zrv_file_data_release(&loaded); });
    ZRV_TRY(zrv_path_normalize(path, &loaded.path));
    // The stored path is the normalised one, and a result without storage is reported as
    // NOT_FOUND.
    if (loaded.path.data == nullptr)
        return ZRV_STATUS_NOT_FOUND;
    errno = 0;
    std::FILE* stream = zrv_platform_open_file(loaded.path.data, "rb");
    if (stream == nullptr)
        return zrv_fs_status_from_errno(errno);
    zrv_status status = read_stream(stream, &loaded.bytes);
    // The stream is closed before the read status is checked, so it is closed on success and
    // failure alike.
    std::fclose(stream);
    ZRV_TRY(status);
    // Keeps the promise of zrv_file_data that a NUL follows the bytes. Then *out takes the buffers
    // and dismissing the guard keeps them alive.
    ZRV_TRY(zrv_fs_blob_ensure_sentinel(&loaded.bytes));
    *out = loaded;
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

zrv_status zrv_file_writer_open(zrv_file_writer* writer, zrv_string_view path) {
    if (writer == nullptr || (path.data == nullptr && path.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    *writer = zrv_file_writer{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&writer->path); });
    ZRV_TRY(zrv_path_normalize(path, &writer->path));
    if (writer->path.data == nullptr)
        return ZRV_STATUS_NOT_FOUND;
    ZRV_TRY(zrv_fs_ensure_parent_directories(zrv_sv(writer->path)));
    errno = 0;
    writer->stream = zrv_platform_open_file(writer->path.data, "wb");
    if (writer->stream == nullptr)
        return zrv_fs_status_from_errno(errno);
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

zrv_status zrv_file_writer_write(zrv_file_writer* writer, const void* data, uint64_t size) {
    if (writer == nullptr || (data == nullptr && size != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (writer->stream == nullptr)
        return ZRV_STATUS_INVALID_STATE;
    // Once a write has failed, every later write returns that failure without writing, so close
    // reports the first failure.
    if (writer->status != ZRV_STATUS_OK)
        return writer->status;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint64_t written = 0;
    while (written < size) {
        size_t put = std::fwrite(bytes + written, 1, static_cast<size_t>(size - written), writer->stream);
        // fwrite may write less than it was asked for; the loop retries the rest, and only a call
        // that writes nothing counts as a failure.
        if (put == 0) {
            writer->status = ZRV_STATUS_IO_ERROR;
            return writer->status;
        }
        written += put;
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_file_writer_close(zrv_file_writer* writer, bool keep) {
    if (writer == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_status status = writer->status;
    // A failed fclose counts only when no write failed before it. With keep false, the file is
    // removed after closing; a writer that never opened a stream removes nothing.
    if (writer->stream != nullptr && std::fclose(writer->stream) != 0 && status == ZRV_STATUS_OK)
        status = ZRV_STATUS_IO_ERROR;
    if (writer->stream != nullptr && !keep)
        zrv_platform_remove_file(writer->path.data);
    zrv_owned_string_release(&writer->path);
    *writer = zrv_file_writer{};
    return status;
}

zrv_status zrv_file_write_all(zrv_string_view path, const void* data, uint64_t size) {
    if ((data == nullptr && size != 0) || (path.data == nullptr && path.length != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_file_writer writer{};
    ZRV_TRY(zrv_file_writer_open(&writer, path));
    // The write status is not checked here: a failure stays in writer.status and close returns it,
    // keeping the file either way.
    zrv_file_writer_write(&writer, data, size);
    return zrv_file_writer_close(&writer, true);
}
