/*
 * Loads source files into a manager, gives each an id from 1 upward, and maps byte offsets to line
 * and column through a per-file table of line starts. Adding a file normalises the path, returns
 * the existing id when that normalised path is already loaded, and otherwise reads the whole file
 * and moves its path and text into the manager's file list. Include names are resolved in order:
 * as given, then beside the including file, then in each configured include directory. Failures
 * other than running out of memory count as not found during that search.
 */
#include "support/source_manager.h"

#include <cstring>

#include "support/options.h"
#include "support/fs.h"

namespace {

constexpr size_t kInitialCapacity = 4;

void release_file(zrv_source_file* file) {
    zrv_owned_string_release(&file->requested_path);
    zrv_owned_string_release(&file->normalized_path);
    zrv_blob_release(&file->text);
    zrv_buffer_release(&file->line_offsets);
    *file = zrv_source_file{};
}

// Linear scan comparing normalised paths; this is what makes adding the same file twice return one
// id.
zrv_source_file* find_by_path(const zrv_source_manager* manager, zrv_string_view normalized) {
    if (!zrv_buffer_holds<zrv_source_file>(&manager->files))
        return nullptr;
    for (size_t i = 0; i < manager->files.count; ++i) {
        zrv_source_file* file = zrv_buffer_at<zrv_source_file>(&manager->files, i);
        if (zrv_string_view_equals(zrv_sv(file->normalized_path), normalized))
            return file;
    }
    return nullptr;
}

zrv_status add_include_dirs(zrv_source_manager* manager, const zrv_buffer* dirs) {
    if (!zrv_buffer_holds<zrv_string_view>(dirs))
        return ZRV_STATUS_OK;
    for (size_t i = 0; i < dirs->count; ++i) {
        zrv_owned_string normalized{};
        // Directories are stored normalised; on a failure the one being built is freed here, and
        // the ones already pushed are freed by the caller's release.
        zrv_status status = zrv_path_normalize(*zrv_buffer_at<zrv_string_view>(dirs, i), &normalized);
        if (status == ZRV_STATUS_OK)
            status = zrv_buffer_push(&manager->include_dirs, normalized);
        if (status != ZRV_STATUS_OK) {
            zrv_owned_string_release(&normalized);
            return status;
        }
    }
    return ZRV_STATUS_OK;
}

// Keeps the candidate's normalised path in out_path when its whole contents can be read.
zrv_status try_candidate(zrv_string_view candidate, zrv_owned_string* out_path) {
    zrv_file_data contents{};
    // Frees whatever the read left in contents on every return, including the error ones.
    auto cleanup = zrv_scope_guard([&] { zrv_file_data_release(&contents); });
    ZRV_TRY(zrv_file_read_all(candidate, &contents));  // reads from the normalised path it keeps
    zrv_owned_string_release(out_path);
    *out_path = contents.path;
    // The path is moved out of contents, so emptying it keeps the guard from freeing the string
    // now held by out_path.
    contents.path = zrv_owned_string{};
    return ZRV_STATUS_OK;
}

bool is_allocation_failure(zrv_status status) {
    return status == ZRV_STATUS_OUT_OF_MEMORY;
}

// Tries directory + name; `found` tells whether the candidate was readable.
zrv_status try_in_directory(zrv_string_view directory, bool add_separator, zrv_string_view name,
                            zrv_owned_string* out_path, bool* found) {
    zrv_string_builder candidate{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&candidate); });
    ZRV_TRY(zrv_string_builder_init(&candidate, directory.length + name.length + 2));
    ZRV_TRY(zrv_string_builder_append(&candidate, directory));
    if (add_separator)
        ZRV_TRY(zrv_string_builder_append_cstr(&candidate, "/"));
    ZRV_TRY(zrv_string_builder_append(&candidate, name));
    zrv_status status = try_candidate(zrv_sv(candidate), out_path);
    *found = status == ZRV_STATUS_OK;
    // Any failure other than running out of memory, from the read, is reported as not found
    // through found, so the search goes on to the next directory.
    return is_allocation_failure(status) ? status : ZRV_STATUS_OK;
}

}  // namespace

zrv_status zrv_source_manager_init(zrv_source_manager* manager, const zrv_build_options* options) {
    if (manager == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *manager = zrv_source_manager{};
    zrv_status status = zrv_buffer_init_for<zrv_source_file>(&manager->files, kInitialCapacity);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_owned_string>(&manager->include_dirs, kInitialCapacity);
    // Ids start at 1 because 0 is taken as no file by zrv_source_manager_get.
    manager->next_file_id = 1;
    if (status == ZRV_STATUS_OK && options != nullptr)
        status = add_include_dirs(manager, &options->include_dirs);
    if (status != ZRV_STATUS_OK)
        zrv_source_manager_release(manager);
    return status;
}

zrv_status zrv_source_build_line_offsets(zrv_source_file* file) {
    if (file == nullptr || (file->text.data == nullptr && file->text.size != 0))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Offsets are 32-bit everywhere (spans, tokens); a larger file cannot be described.
    if (file->text.size > UINT32_MAX)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    zrv_buffer_release(&file->line_offsets);
    // Entry i holds the offset where line i + 1 starts; the table always begins with 0.
    ZRV_TRY(zrv_buffer_init_for<uint32_t>(&file->line_offsets, 64));
    ZRV_TRY(zrv_buffer_push<uint32_t>(&file->line_offsets, 0));
    const uint8_t* text = file->text.data;
    const uint8_t* end = text + file->text.size;
    // Example: text "ab\ncd\n" gives starts 0, 3 and 6, so a trailing newline adds an empty last
    // line; empty text with null data skips the loop and keeps only 0.
    for (const uint8_t* p = text; p != nullptr && p < end;) {
        p = static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (p == nullptr)
            break;
        ++p;
        ZRV_TRY(zrv_buffer_push<uint32_t>(&file->line_offsets, static_cast<uint32_t>(p - text)));
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_source_manager_add_file(zrv_source_manager* manager, zrv_string_view path, uint8_t is_main,
                                       uint8_t is_generated, uint32_t* out_id) {
    if (manager == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // A zeroed manager, as left by release, is initialised here on first use, without include
    // directories.
    if (manager->files.element_size == 0 && manager->next_file_id == 0)
        ZRV_TRY(zrv_source_manager_init(manager, nullptr));  // a zero-filled manager is an empty one
    if (!zrv_buffer_holds<zrv_source_file>(&manager->files))
        return ZRV_STATUS_INVALID_STATE;
    zrv_owned_string normalized{};
    zrv_file_data data{};
    zrv_source_file file{};
    // Never dismissed: each resource is emptied once ownership moves, so the guard frees only what
    // a failed step left behind.
    auto cleanup = zrv_scope_guard([&] {
        zrv_owned_string_release(&normalized);
        zrv_file_data_release(&data);
        release_file(&file);
    });
    ZRV_TRY(zrv_path_normalize(path, &normalized));
    if (const zrv_source_file* known = find_by_path(manager, zrv_sv(normalized))) {
        if (out_id != nullptr)
            *out_id = known->id;
        return ZRV_STATUS_OK;
    }
    ZRV_TRY(zrv_file_read_all(zrv_sv(normalized), &data));

    // The id is taken from the counter before the remaining steps, so ids are not reused even when
    // a later step fails.
    file.id = manager->next_file_id++;
    ZRV_TRY(zrv_owned_string_assign(&file.requested_path, path));
    file.normalized_path = normalized;
    normalized = zrv_owned_string{};
    file.text = data.bytes;
    data.bytes = zrv_blob{};
    file.is_main = is_main;
    file.is_generated = is_generated;
    ZRV_TRY(zrv_source_build_line_offsets(&file));
    // zrv_buffer_push copies the record's bytes into the list, so the manager now holds the same
    // path and text pointers.
    ZRV_TRY(zrv_buffer_push(&manager->files, file));
    if (out_id != nullptr)
        *out_id = file.id;
    // Emptying the local record keeps the guard from freeing what the manager now owns.
    file = zrv_source_file{};  // now owned by the manager
    return ZRV_STATUS_OK;
}

const zrv_source_file* zrv_source_manager_get(const zrv_source_manager* manager, uint32_t id) {
    if (manager == nullptr || id == 0 || !zrv_buffer_holds<zrv_source_file>(&manager->files))
        return nullptr;
    // Linear scan by id; ids are not list positions.
    for (size_t i = 0; i < manager->files.count; ++i) {
        const zrv_source_file* file = zrv_buffer_at<zrv_source_file>(&manager->files, i);
        if (file->id == id)
            return file;
    }
    return nullptr;
}

zrv_source_location zrv_source_manager_line_col(const zrv_source_manager* manager, uint32_t id, uint32_t offset) {
    zrv_source_location location{0, 0, offset};
    const zrv_source_file* file = zrv_source_manager_get(manager, id);
    if (file == nullptr || !zrv_buffer_holds<uint32_t>(&file->line_offsets) || file->line_offsets.count == 0)
        return location;
    const uint32_t* starts = zrv_buffer_items<uint32_t>(&file->line_offsets);
    size_t low = 0;
    size_t high = file->line_offsets.count;
    while (low + 1 < high) {
        size_t middle = low + (high - low) / 2;
        if (offset < starts[middle])
            high = middle;
        else
            low = middle;
    }
    location.line = static_cast<uint32_t>(low + 1);
    location.column = offset - starts[low] + 1;
    return location;
}

zrv_status zrv_source_manager_resolve_include(const zrv_source_manager* manager, uint32_t including_id,
                                              zrv_string_view name, zrv_owned_string* out_path) {
    if (out_path == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The name as given is tried first, relative to the process's working directory or absolute.
    zrv_status status = try_candidate(name, out_path);
    if (status == ZRV_STATUS_OK || is_allocation_failure(status))
        return status;
    if (manager == nullptr)
        return ZRV_STATUS_NOT_FOUND;

    bool found = false;
    if (const zrv_source_file* including = zrv_source_manager_get(manager, including_id)) {
        zrv_string_view directory = zrv_path_directory(zrv_sv(including->normalized_path));
        if (directory.length != 0) {
            // No separator is added after the including file's directory.
            ZRV_TRY(try_in_directory(directory, false, name, out_path, &found));
            if (found)
                return ZRV_STATUS_OK;
        }
    }
    if (!zrv_buffer_holds<zrv_owned_string>(&manager->include_dirs))
        return ZRV_STATUS_NOT_FOUND;
    for (size_t i = 0; i < manager->include_dirs.count; ++i) {
        zrv_string_view directory = zrv_sv(*zrv_buffer_at<zrv_owned_string>(&manager->include_dirs, i));
        // A slash is added only when the directory does not already end in one.
        bool separator = directory.length != 0 && directory.data[directory.length - 1] != '/';
        ZRV_TRY(try_in_directory(directory, separator, name, out_path, &found));
        if (found)
            return ZRV_STATUS_OK;
    }
    return ZRV_STATUS_NOT_FOUND;
}

void zrv_source_manager_release(zrv_source_manager* manager) {
    if (manager == nullptr)
        return;
    if (zrv_buffer_holds<zrv_source_file>(&manager->files)) {
        for (size_t i = 0; i < manager->files.count; ++i)
            release_file(zrv_buffer_at<zrv_source_file>(&manager->files, i));
    }
    if (zrv_buffer_holds<zrv_owned_string>(&manager->include_dirs)) {
        for (size_t i = 0; i < manager->include_dirs.count; ++i)
            zrv_owned_string_release(zrv_buffer_at<zrv_owned_string>(&manager->include_dirs, i));
    }
    // The arrays go last, after every path, text and line table they hold has been freed.
    zrv_buffer_release(&manager->files);
    zrv_buffer_release(&manager->include_dirs);
    *manager = zrv_source_manager{};
}
