// The --emit-ast text: one line per declaration and statement of the module, indented by depth.
#include "frontend/ast.h"
#include "frontend/ast_walk.h"

#include <cstring>

namespace {

constexpr const char* kKindNames[] = {
    "module", "type_ref", "var_decl", "const_decl", "proc_decl", "aggregate_decl", "enum_decl",
    "namespace_decl", "directive_decl", nullptr, nullptr, nullptr, "block_stmt", "label_stmt",
    "assign_stmt", "call_stmt", "if_stmt", "select_stmt", "for_stmt", "do_stmt", "while_stmt",
    "jump_stmt", "try_stmt", "redim_stmt", "asm_stmt",
    // 25-39: the built-in statements have no dump name
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    "identifier_expr", "literal_expr", "unary_expr", "binary_expr", "call_expr", "index_expr", "member_expr",
    "cast_expr", "type_init_expr", "lambda_expr",
};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == ZRV_AST_LAMBDA_EXPR + 1);

// The name printed after the kind; false when the kind prints none. Only a procedure without a
// name and a variable declaration without declarators print nothing; the other named kinds print
// their separating space even for an empty text.
bool dump_name(const zrv_ast_node* node, zrv_string_view* out) {
    const auto& p = node->as;
    switch (node->kind) {
    case ZRV_AST_VAR_DECL:
        if (!zrv_buffer_holds<zrv_ast_declarator>(&p.var_decl->declarators) || p.var_decl->declarators.count == 0)
            return false;
        *out = zrv_buffer_at<zrv_ast_declarator>(&p.var_decl->declarators, 0)->name;
        return true;
    case ZRV_AST_CONST_DECL:
        *out = p.const_decl->name;
        return true;
    case ZRV_AST_NAMESPACE_DECL:
        *out = p.namespace_decl->name;
        return true;
    case ZRV_AST_IDENTIFIER_EXPR:
        *out = p.identifier_expr.name;
        return true;
    case ZRV_AST_PROC_DECL:
        *out = p.proc_decl->name;
        return p.proc_decl->name.length != 0;
    case ZRV_AST_LITERAL_EXPR:
        *out = p.literal_expr.token.text;
        return true;
    default:
        return false;
    }
}

// One dump line is put together here and appended whole: the indent, "#", the id, the kind name
// and the separating space. A line that does not fit (a very deep indent) goes in pieces.
class line_writer {
public:
    explicit line_writer(zrv_string_builder* builder) : builder_(builder) {}

    zrv_status spaces(uint32_t count) {
        while (count != 0) {
            uint32_t room = static_cast<uint32_t>(sizeof text_ - length_);
            if (room == 0) {
                ZRV_TRY(flush());
                continue;
            }
            uint32_t run = count < room ? count : room;
            std::memset(text_ + length_, ' ', run);
            length_ += run;
            count -= run;
        }
        return ZRV_STATUS_OK;
    }

    zrv_status text(const char* data, size_t length) {
        if (length > sizeof text_ - length_) {
            ZRV_TRY(flush());
            if (length > sizeof text_)
                return zrv_string_builder_append(builder_, zrv_string_view{data, length});
        }
        std::memcpy(text_ + length_, data, length);
        length_ += static_cast<uint32_t>(length);
        return ZRV_STATUS_OK;
    }

    zrv_status character(char c) { return text(&c, 1); }

    // Decimal digits of a number, as printf's %u writes them.
    zrv_status number(uint32_t value) {
        char digits[10];
        size_t start = sizeof digits;
        do {
            digits[--start] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        return text(digits + start, sizeof digits - start);
    }

    zrv_status flush() {
        zrv_status status = zrv_string_builder_append(builder_, zrv_string_view{text_, length_});
        length_ = 0;
        return status;
    }

private:
    zrv_string_builder* builder_;
    uint32_t length_ = 0;
    char text_[128];
};

// Kind names with their lengths, so that a line needs no strlen.
struct kind_text {
    const char* data;
    size_t length;
};

constexpr char kUnknown[] = "unknown";
constexpr size_t kKindCount = sizeof kKindNames / sizeof kKindNames[0];

constexpr size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

struct kind_lengths {
    size_t of[kKindCount];
};

constexpr kind_lengths kKindNameLengths = [] {
    kind_lengths lengths{};
    for (size_t kind = 0; kind < kKindCount; ++kind)
        lengths.of[kind] = text_length(kKindNames[kind] != nullptr ? kKindNames[kind] : kUnknown);
    return lengths;
}();

kind_text kind_text_of(uint32_t kind) {
    if (kind >= kKindCount || kKindNames[kind] == nullptr)
        return kind_text{kUnknown, sizeof kUnknown - 1};
    return kind_text{kKindNames[kind], kKindNameLengths.of[kind]};
}

zrv_status dump_line(const zrv_ast_node* node, zrv_string_builder* builder, uint32_t depth) {
    line_writer line(builder);
    // Two spaces a level, written as two runs so that the count cannot overflow.
    ZRV_TRY(line.spaces(depth));
    ZRV_TRY(line.spaces(depth));
    ZRV_TRY(line.character('#'));
    ZRV_TRY(line.number(node->id));
    ZRV_TRY(line.character(' '));
    kind_text kind = kind_text_of(node->kind);
    ZRV_TRY(line.text(kind.data, kind.length));
    zrv_string_view name{};
    if (dump_name(node, &name)) {
        ZRV_TRY(line.character(' '));
        if (name.data != nullptr)
            ZRV_TRY(line.text(name.data, name.length));
    }
    ZRV_TRY(line.character('\n'));
    return line.flush();
}

}  // namespace

const char* zrv_ast_kind_name(uint32_t kind) {
    return kind_text_of(kind).data;
}

namespace {

// Where the dump's lines go: the builder, handed to the sink whenever it holds a piece.
struct dump_target {
    zrv_string_builder* builder;
    size_t piece_size;
    zrv_text_sink sink;  // null: the builder keeps the whole dump
    void* context;
};

zrv_status pass_on_piece(const dump_target& target) {
    if (target.sink == nullptr || target.builder->length < target.piece_size)
        return ZRV_STATUS_OK;
    ZRV_TRY(target.sink(target.context, zrv_sv(target.builder->data, target.builder->length)));
    target.builder->length = 0;
    return ZRV_STATUS_OK;
}

// The dump descends only into the items of a sequence (the module's and a namespace's items, a
// procedure's body, a block's statements): expressions and the insides of IF, loops and other
// statements do not appear.
zrv_status dump_node(const zrv_ast_module* module, zrv_node_id id, const dump_target& target, uint32_t depth) {
    const zrv_ast_node* node = zrv_ast_node_at(module, id);
    if (node == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(dump_line(node, target.builder, depth));
    ZRV_TRY(pass_on_piece(target));
    // The printed tree is the main pool's: a side node has its line but no children there.
    if (zrv_ast_is_side_id(id))
        return ZRV_STATUS_INVALID_ARGUMENT;
    const zrv_ast_kind_layout* layout = zrv_ast_layout_of(node->kind);
    const auto* base = static_cast<const unsigned char*>(zrv_ast_payload_base(node, layout));
    if (base == nullptr)
        return ZRV_STATUS_OK;
    for (uint32_t i = 0; i < layout->slot_count; ++i) {
        const zrv_ast_slot_place& place = layout->slots[i];
        if (place.role != ZRV_AST_CHILD_ITEM)
            continue;
        if (place.shape == ZRV_AST_SLOT_ID) {
            zrv_node_id child = *reinterpret_cast<const zrv_node_id*>(base + place.offset);
            if (child != ZRV_NODE_NONE)
                ZRV_TRY(dump_node(module, child, target, depth + 1));
        } else if (place.shape == ZRV_AST_SLOT_ID_LIST) {
            const auto* list = reinterpret_cast<const zrv_buffer*>(base + place.offset);
            for (size_t j = 0; zrv_buffer_holds<zrv_node_id>(list) && j < list->count; ++j)
                ZRV_TRY(dump_node(module, *zrv_buffer_at<zrv_node_id>(list, j), target, depth + 1));
        }
    }
    return ZRV_STATUS_OK;
}

zrv_status dump_module(const zrv_ast_module* module, const dump_target& target) {
    ZRV_TRY(zrv_string_builder_append_cstr(target.builder, "ZIVA32 AST dump\n"));
    return dump_node(module, module->root, target, 0);
}

}  // namespace

zrv_status zrv_ast_dump_node(const zrv_ast_module* module, zrv_node_id id, zrv_string_builder* builder,
                             uint32_t depth) {
    if (builder == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    return dump_node(module, id, dump_target{builder, 0, nullptr, nullptr}, depth);
}

zrv_status zrv_compiler_dump_ast(const zrv_ast_module* module, zrv_owned_string* out) {
    if (module == nullptr || out == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_builder builder{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&builder); });
    ZRV_TRY(zrv_string_builder_init(&builder, 1024));
    ZRV_TRY(dump_module(module, dump_target{&builder, 0, nullptr, nullptr}));
    // Handed over whole rather than copied (a literal's text may hold a NUL byte).
    zrv_string_builder_hand_over(&builder, out);
    return ZRV_STATUS_OK;
}

zrv_status zrv_compiler_dump_ast_in_pieces(const zrv_ast_module* module, size_t piece_size, zrv_text_sink sink,
                                           void* context) {
    if (module == nullptr || sink == nullptr || piece_size == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    zrv_string_builder piece{};
    auto cleanup = zrv_scope_guard([&] { zrv_string_builder_release(&piece); });
    ZRV_TRY(zrv_string_builder_init(&piece, piece_size + 1024));
    ZRV_TRY(dump_module(module, dump_target{&piece, piece_size, sink, context}));
    return piece.length == 0 ? ZRV_STATUS_OK : sink(context, zrv_sv(piece.data, piece.length));
}
