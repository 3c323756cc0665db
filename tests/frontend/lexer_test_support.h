// Lexes in-memory source text for the lexer tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "support/options.h"
#include "frontend/lexer.h"

namespace zrv_lexer_test {

// A source file (id 1) over the given bytes, with its line table, and default options.
class source {
public:
    explicit source(const std::string& text, bool type_suffixes = true) {
        zrv_build_options_init_defaults(&options_);
        options_.allow_type_suffixes = type_suffixes ? 1 : 0;
        file_.id = 1;
        zrv_blob_init(&file_.text, text.size() + 1);
        std::memcpy(file_.text.data, text.data(), text.size());
        file_.text.data[text.size()] = 0;
        file_.text.size = text.size();
        zrv_source_build_line_offsets(&file_);
    }
    ~source() {
        zrv_blob_release(&file_.text);
        zrv_buffer_release(&file_.line_offsets);
        zrv_build_options_release(&options_);
    }
    source(const source&) = delete;
    source& operator=(const source&) = delete;

    const zrv_source_file* file() const { return &file_; }
    const zrv_build_options* options() const { return &options_; }

    // Every token up to and including the end-of-file token.
    std::vector<zrv_token> tokens() const {
        zrv_lexer lexer{};
        zrv_arena list{};
        std::vector<zrv_token> result;
        if (zrv_lexer_init(&lexer, &options_, &file_, nullptr) == ZRV_STATUS_OK &&
            zrv_lexer_lex_all(&lexer, &list) == ZRV_STATUS_OK) {
            const zrv_token* items = zrv_buffer_items<zrv_token>(&list.blocks);
            result.assign(items, items + list.blocks.count);
        }
        zrv_buffer_release(&list.blocks);
        return result;
    }

private:
    zrv_build_options options_{};
    zrv_source_file file_{};
};

inline std::string text_of(const zrv_token& token) { return std::string(token.text.data, token.text.length); }
inline std::string string_value(const zrv_token& token) {
    return std::string(token.value.string.data, token.value.string.length);
}

}  // namespace zrv_lexer_test
