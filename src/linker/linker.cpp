// The linker record, its inputs and the link entry point.
#include "linker/linker.h"

#include <cstdio>
#include <initializer_list>

#include "linker/imports.h"
#include "linker/linker_internal.h"

namespace {

void release_output_section(zrv_output_section* section) {
    zrv_owned_string_release(&section->name);
    zrv_owned_string_release(&section->image_name);
    zrv_blob_release(&section->data);
    zrv_buffer_release(&section->contributions);
    *section = zrv_output_section{};
}

// Elements are released only when the buffer holds T. The count is reset either way, but the
// storage itself is not freed here.
template <typename T, typename F>
void release_each(zrv_buffer* buffer, F release) {
    if (zrv_buffer_holds<T>(buffer)) {
        for (size_t i = 0; i < buffer->count; ++i)
            release(zrv_buffer_at<T>(buffer, i));
    }
    buffer->count = 0;
}

void release_input(zrv_link_input* input) { zrv_owned_string_release(&input->name); }
void release_symbol(zrv_linked_symbol* symbol) { zrv_owned_string_release(&symbol->name); }

bool is_separator(char c) { return c == '/' || c == '\\'; }

// On a failed push the copied name is released here. On success it belongs to the entry in inputs.
zrv_status add_input(zrv_linker* linker, uint32_t kind, zrv_string_view name) {
    zrv_link_input input{};
    input.kind = kind;
    ZRV_TRY(zrv_owned_string_assign(&input.name, name));
    zrv_status status = zrv_buffer_push(&linker->inputs, input);
    if (status != ZRV_STATUS_OK)
        release_input(&input);
    return status;
}

// A library given by path has no exports to offer; it is recorded so the inputs stay complete.
zrv_status add_plain_library(zrv_linker* linker, zrv_string_view path) {
    // The DLL name comes from the path's stem, so "libs/user32.lib" gives "user32.dll". The export
    // list is left empty, so the library resolver finds nothing in this entry.
    zrv_import_library library{};
    auto cleanup = zrv_scope_guard([&] { zrv_import_library_release(&library); });
    library.kind = ZRV_LINK_INPUT_LIBRARY;
    ZRV_TRY(zrv_buffer_init_for<zrv_import_library_export>(&library.exports, 0));
    ZRV_TRY(zrv_owned_string_assign(&library.path, path));
    ZRV_TRY(zrv_make_canonical_dll_name(zrv_path_stem(path), &library.dll_name));
    ZRV_TRY(zrv_buffer_push(&linker->libraries, library));
    cleanup.dismiss();
    return ZRV_STATUS_OK;
}

}  // namespace

bool zrv_path_is_def_file(zrv_string_view path) {
    // The last four characters are compared ignoring case, so "a.DEF" matches and a path shorter
    // than four characters never does.
    return path.length >= 4 && zrv_string_view_iequals(zrv_sv(path.data + path.length - 4, 4), zrv_sv(".def"));
}

zrv_string_view zrv_path_without_extension(zrv_string_view path) {
    // The scan stops at the first '/' or '\\' from the end, so a dot in a directory name is
    // ignored. For example "a/b.tar.gz" gives "a/b.tar", "dir.v2/file" is unchanged, and
    // ".profile" gives an empty view.
    for (uint64_t i = path.length; i-- > 0 && !is_separator(path.data[i]);) {
        if (path.data[i] == '.')
            return zrv_sv(path.data, i);
    }
    return path;
}

zrv_string_view zrv_path_stem(zrv_string_view path) {
    zrv_string_view rest = zrv_path_without_extension(path);
    uint64_t start = rest.length;
    // The start index walks back to just after the last separator. For example
    // "C:\\libs\\kernel32.lib" gives "kernel32".
    while (start != 0 && !is_separator(rest.data[start - 1]))
        --start;
    return zrv_sv(rest.data + start, rest.length - start);
}

void zrv_image_release_sections(zrv_image* image) {
    if (zrv_buffer_holds<zrv_pe_section>(&image->sections)) {
        for (size_t i = 0; i < image->sections.count; ++i)
            zrv_blob_release(&zrv_buffer_at<zrv_pe_section>(&image->sections, i)->data);
    }
    zrv_buffer_release(&image->sections);
}

void zrv_image_release(zrv_image* image) {
    if (image == nullptr)
        return;
    zrv_image_release_sections(image);
    zrv_blob_release(&image->file_bytes);
    *image = zrv_image{};
}

uint32_t zrv_image_base_of(const zrv_linker* linker) {
    // With no options, or an image base of 0, a default is used: the DLL default in DLL emit mode
    // and the image default otherwise.
    if (linker->options == nullptr || linker->options->image_base == 0)
        return linker->options != nullptr && linker->options->emit_mode == ZRV_EMIT_DLL ? ZRV_PE_DEFAULT_DLL_BASE
                                                                                       : ZRV_PE_DEFAULT_IMAGE_BASE;
    return linker->options->image_base;
}

// Everything produced by resolving, laying out and writing is cleared, while inputs, objects,
// libraries and requested exports are kept. Lists are emptied but keep their storage; symbol_slots
// and the image data are freed.
void zrv_linker_discard_results(zrv_linker* linker) {
    release_each<zrv_output_section>(&linker->sections, release_output_section);
    linker->contributions.count = 0;
    release_each<zrv_linked_symbol>(&linker->symbols, release_symbol);
    zrv_buffer_release(&linker->symbol_slots);
    linker->symbols_indexed = 0;
    release_each<zrv_import_binding>(&linker->bindings, zrv_import_binding_release);
    linker->base_relocs.count = 0;
    zrv_export_entries_clear(&linker->exports);
    linker->resolved = 0;
    linker->laid_out = 0;
    zrv_image_release(linker->image);
}

zrv_status zrv_linker_init(zrv_linker* linker, const zrv_build_options* options, zrv_diag_engine* diagnostics,
                           zrv_image* image) {
    if (linker == nullptr || image == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *linker = zrv_linker{};
    linker->options = options;
    linker->diagnostics = diagnostics;
    linker->image = image;
    zrv_image_release(image);
    // The lists are typed in order and stop at the first failure; zrv_linker_release then frees
    // whatever was already set up.
    zrv_status status = zrv_buffer_init_for<zrv_link_input>(&linker->inputs, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_link_object_ref>(&linker->objects, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_import_library>(&linker->libraries, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_output_section>(&linker->sections, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_contribution>(&linker->contributions, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_linked_symbol>(&linker->symbols, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_import_binding>(&linker->bindings, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_base_reloc>(&linker->base_relocs, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_export_entry>(&linker->requested_exports, 0);
    if (status == ZRV_STATUS_OK)
        status = zrv_buffer_init_for<zrv_export_entry>(&linker->exports, 0);
    if (status != ZRV_STATUS_OK)
        zrv_linker_release(linker);
    return status;
}

void zrv_linker_release(zrv_linker* linker) {
    if (linker == nullptr)
        return;
    // Derived results go first, then the owned strings of inputs and libraries, then the storage
    // of every list. The zrv_image record itself stays with the caller.
    zrv_linker_discard_results(linker);
    release_each<zrv_link_input>(&linker->inputs, release_input);
    release_each<zrv_import_library>(&linker->libraries, zrv_import_library_release);
    zrv_export_entries_clear(&linker->requested_exports);
    for (zrv_buffer* list : {&linker->inputs, &linker->objects, &linker->libraries, &linker->sections,
                             &linker->contributions, &linker->symbols, &linker->bindings, &linker->base_relocs,
                             &linker->requested_exports, &linker->exports})
        zrv_buffer_release(list);
    *linker = zrv_linker{};
}

zrv_status zrv_linker_add_object(zrv_linker* linker, const zrv_object_file* object) {
    if (linker == nullptr || object == nullptr || !zrv_buffer_holds<zrv_link_object_ref>(&linker->objects))
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_link_object_ref ref{};
    // Only the pointer is kept, so the object must outlive the linker.
    ref.object = object;
    ZRV_TRY(zrv_buffer_push(&linker->objects, ref));
    zrv_status status = add_input(linker, ZRV_LINK_INPUT_OBJECT, zrv_sv("<in-memory-object>"));
    if (status != ZRV_STATUS_OK) {
        // If recording the input fails, the reference just pushed is removed again so objects and
        // inputs stay in step.
        --linker->objects.count;
        return status;
    }
    // Clearing both flags means the next link resolves and lays out again.
    linker->resolved = 0;
    linker->laid_out = 0;
    return ZRV_STATUS_OK;
}

zrv_status zrv_linker_add_library(zrv_linker* linker, zrv_string_view path) {
    if (linker == nullptr || path.length == 0 || path.data == nullptr ||
        !zrv_buffer_holds<zrv_import_library>(&linker->libraries))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // The flags are reset before parsing, so a failed add still forces the next link to redo its
    // work.
    linker->resolved = 0;
    linker->laid_out = 0;
    if (zrv_path_is_def_file(path)) {
        ZRV_TRY(add_input(linker, ZRV_LINK_INPUT_DEF_FILE, path));
        return zrv_parse_def_file(linker, path);
    }
    // The input is recorded before the library, so if the library step fails the input entry
    // remains.
    ZRV_TRY(add_input(linker, ZRV_LINK_INPUT_LIBRARY, path));
    return add_plain_library(linker, path);
}

zrv_status zrv_linker_error_text(zrv_linker* linker, const char* message) {
    if (linker != nullptr && linker->diagnostics != nullptr)
        ++linker->diagnostics->error_count;
    // A null message prints as an empty text.
    std::fprintf(stderr, "[ZIVA32 linker error] %s\n", message != nullptr ? message : "");
    return ZRV_STATUS_LINK_ERROR;
}

zrv_status zrv_linker_link(zrv_linker* linker) {
    if (linker == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_build_options* options = linker->options;
    // Libraries named in the options are added on every call, ahead of resolution.
    if (options != nullptr && zrv_buffer_holds<zrv_string_view>(&options->libraries)) {
        for (size_t i = 0; i < options->libraries.count; ++i)
            ZRV_TRY(zrv_linker_add_library(linker, *zrv_buffer_at<zrv_string_view>(&options->libraries, i)));
    }
    // The steps run in a fixed order, resolve, then layout, then write, and the first failure
    // stops the link.
    ZRV_TRY(zrv_linker_resolve_symbols(linker));
    ZRV_TRY(zrv_linker_layout_image(linker));
    ZRV_TRY(zrv_linker_write_image(linker, options != nullptr ? options->output_path : zrv_string_view{}));
    // The map is written only when the options ask for it. An explicit map path wins; otherwise
    // the path is derived from the output path.
    if (options == nullptr || !options->emit_map)
        return ZRV_STATUS_OK;
    if (options->map_path.length != 0)
        return zrv_write_map_file(linker, options->map_path);
    zrv_owned_string map_path{};
    auto cleanup = zrv_scope_guard([&] { zrv_owned_string_release(&map_path); });
    ZRV_TRY(zrv_derive_map_path(options->output_path, &map_path));
    return zrv_write_map_file(linker, zrv_sv(map_path));
}
