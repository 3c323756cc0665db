/*
 * Implements growable element buffers, zero-filled byte blobs and a block-based bump arena on
 * malloc, realloc and calloc, with overflow-checked sizing shared by all three. Buffers and blobs
 * grow through zrv_round_up_capacity, so capacity doubles from 8 (or from 64 on a blob's first
 * reservation) until it covers the request. Buffer growth reports each new end to
 * zrv_prefault_ahead through zrv_buffer_grew, and each successful heap growth calls
 * zrv_platform_heap_grew. An arena keeps its blocks in a zrv_buffer of zrv_arena_block; this file
 * only appends blocks, while the inline allocator in the header bumps the last one.
 */
#include "support/memory.h"

#include <cstdlib>
#include <cstring>

#include "support/fs_platform.h"

bool zrv_mul_overflow(size_t a, size_t b, size_t* out) {
    if (out == nullptr)
        return true;
    // A zero factor is answered first so the SIZE_MAX / b test below never divides by zero.
    if (a == 0 || b == 0) {
        *out = 0;
        return false;
    }
    // a * b overflows exactly when a exceeds SIZE_MAX / b; with a 64-bit size_t, b = 16 allows a
    // up to 2^60 - 1.
    if (a > SIZE_MAX / b)
        return true;
    *out = a * b;
    return false;
}

// Doubles from current, or from 8 when current is 0, until needed is reached: current 0 and needed
// 20 go 8, 16, 32 and return 32.
size_t zrv_round_up_capacity(size_t current, size_t needed) {
    constexpr size_t kTopBit = ~(SIZE_MAX >> 1);
    size_t capacity = current == 0 ? 8 : current;
    while (capacity < needed) {
        // Once either of the two highest bits is set, doubling could wrap, so the exact request is
        // returned instead and the caller's multiplication check decides.
        if (capacity & (kTopBit >> 1) || capacity & kTopBit)
            return needed;
        capacity *= 2;
    }
    return capacity;
}

// ---- buffers ----------------------------------------------------------------

static bool buffer_usable(const zrv_buffer* buffer) {
    // An element size of 0 marks a buffer that was never initialised or has been released, since
    // init and release both start from a zeroed struct.
    return buffer != nullptr && buffer->element_size != 0;
}

zrv_status zrv_buffer_init(zrv_buffer* buffer, size_t element_size, size_t initial_capacity) {
    if (buffer == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *buffer = zrv_buffer{};
    if (element_size == 0)
        return ZRV_STATUS_INVALID_ARGUMENT;
    buffer->element_size = element_size;
    if (initial_capacity != 0)
        return zrv_buffer_reserve(buffer, initial_capacity);
    return ZRV_STATUS_OK;
}

void zrv_buffer_release(zrv_buffer* buffer) {
    if (buffer == nullptr)
        return;
    std::free(buffer->data);
    *buffer = zrv_buffer{};
}

zrv_status zrv_buffer_reserve(zrv_buffer* buffer, size_t capacity) {
    if (!buffer_usable(buffer))
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Reserve never shrinks; a smaller or equal request changes nothing.
    if (capacity <= buffer->capacity)
        return ZRV_STATUS_OK;
    size_t bytes = 0;
    if (zrv_mul_overflow(capacity, buffer->element_size, &bytes))
        return ZRV_STATUS_LIMIT_EXCEEDED;
    // The new capacity is not cleared: elements are cleared or written when the count reaches
    // them, so pages of a large buffer are not touched before they are used.
    void* grown = std::realloc(buffer->data, bytes);
    // realloc leaves the old block in place on failure, so the buffer keeps its data, count and
    // capacity.
    if (grown == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    buffer->data = grown;
    buffer->capacity = capacity;
    zrv_platform_heap_grew();
    return ZRV_STATUS_OK;
}

// Room for count elements, growing geometrically.
static zrv_status buffer_make_room(zrv_buffer* buffer, size_t count) {
    // Grows geometrically rather than to count exactly, so repeated single pushes realloc only
    // when capacity doubles.
    if (count <= buffer->capacity)
        return ZRV_STATUS_OK;
    return zrv_buffer_reserve(buffer, zrv_round_up_capacity(buffer->capacity, count));
}

void zrv_prefault_ahead(void* data, size_t capacity, size_t old_end, size_t new_end) {
    constexpr size_t kStretch = ZRV_BUFFER_PREFAULT_STRETCH;
    // With the stretch at 2^18 bytes, memory under 512 KiB is never prefaulted.
    if (data == nullptr || capacity < 2 * kStretch)
        return;
    // A fill that stays inside one stretch does nothing, except the first fill from 0, which
    // always prefaults.
    if (old_end / kStretch == new_end / kStretch && old_end != 0)
        return;
    // Example: old_end 100 and new_end 262200 cross into stretch 1, so until is 3 * 262144 =
    // 786432, capped at capacity, and the bytes from new_end up to there are requested.
    size_t until = (new_end / kStretch + 2) * kStretch;
    if (until > capacity)
        until = capacity;
    if (until > new_end)
        zrv_platform_prefault(static_cast<uint8_t*>(data) + new_end, until - new_end);
}

void zrv_buffer_grew(const zrv_buffer* buffer, size_t old_count) {
    // Reads buffer->count as the new end, so callers must store the new count before calling it.
    zrv_prefault_ahead(buffer->data, buffer->capacity * buffer->element_size, old_count * buffer->element_size,
                       buffer->count * buffer->element_size);
}

zrv_status zrv_buffer_resize(zrv_buffer* buffer, size_t count) {
    if (!buffer_usable(buffer))
        return ZRV_STATUS_INVALID_ARGUMENT;
    ZRV_TRY(buffer_make_room(buffer, count));
    // Shrinking only lowers the count; capacity and the bytes beyond count are kept.
    size_t old_count = buffer->count;
    buffer->count = count;
    if (count > old_count) {
        uint8_t* base = static_cast<uint8_t*>(buffer->data);
        // The prefault request is made before memset touches the new pages.
        zrv_buffer_grew(buffer, old_count);
        std::memset(base + old_count * buffer->element_size, 0, (count - old_count) * buffer->element_size);
    }
    return ZRV_STATUS_OK;
}

zrv_status zrv_buffer_append(zrv_buffer* buffer, const void* source, size_t n) {
    if (!buffer_usable(buffer))
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (n == 0)
        return ZRV_STATUS_OK;
    if (source == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    size_t old_count = buffer->count;
    // Rejects a count that would wrap; the byte size n * element_size needs no check of its own
    // because reserve already checked capacity * element_size.
    if (n > SIZE_MAX - old_count)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    ZRV_TRY(buffer_make_room(buffer, old_count + n));
    // Count is set before zrv_buffer_grew, which takes it as the new end.
    buffer->count = old_count + n;
    zrv_buffer_grew(buffer, old_count);
    std::memcpy(static_cast<uint8_t*>(buffer->data) + old_count * buffer->element_size, source,
                n * buffer->element_size);
    return ZRV_STATUS_OK;
}

void* zrv_buffer_push_zero_growing(zrv_buffer* buffer) {
    if (!buffer_usable(buffer))
        return nullptr;
    size_t index = buffer->count;
    // Goes through resize so the new slot is cleared; a failed resize leaves count unchanged.
    if (zrv_buffer_resize(buffer, index + 1) != ZRV_STATUS_OK)
        return nullptr;
    return static_cast<uint8_t*>(buffer->data) + index * buffer->element_size;
}

void zrv_buffer_shrink_to_fit(zrv_buffer* buffer) {
    // An empty buffer keeps its memory rather than reallocating to zero bytes.
    if (!buffer_usable(buffer) || buffer->count == buffer->capacity || buffer->count == 0)
        return;
    void* shrunk = std::realloc(buffer->data, buffer->count * buffer->element_size);
    // On failure the larger block is still valid and is kept.
    if (shrunk == nullptr)
        return;
    buffer->data = shrunk;
    buffer->capacity = buffer->count;
}

// ---- blobs ------------------------------------------------------------------

zrv_status zrv_blob_init(zrv_blob* blob, size_t size) {
    if (blob == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *blob = zrv_blob{};
    if (size == 0)
        return ZRV_STATUS_OK;
    // The bytes are zeroed, but size stays 0: the blob has room for size bytes, not contents.
    blob->data = static_cast<uint8_t*>(std::calloc(size, 1));
    if (blob->data == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    zrv_platform_heap_grew();
    blob->capacity = size;
    return ZRV_STATUS_OK;
}

void zrv_blob_release(zrv_blob* blob) {
    if (blob == nullptr)
        return;
    std::free(blob->data);
    *blob = zrv_blob{};
}

zrv_status zrv_blob_append(zrv_blob* blob, const void* source, size_t n) {
    if (blob == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (n == 0)
        return ZRV_STATUS_OK;
    if (source == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    // Checked before needed is formed so blob->size + n cannot wrap.
    if (n > SIZE_MAX - blob->size)
        return ZRV_STATUS_LIMIT_EXCEEDED;
    size_t needed = blob->size + n;
    if (needed > blob->capacity) {
        size_t capacity = zrv_round_up_capacity(blob->capacity, needed);
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(blob->data, capacity));
        if (grown == nullptr)
            return ZRV_STATUS_OUT_OF_MEMORY;
        zrv_platform_heap_grew();
        // Only the bytes gained by this growth are cleared; the old capacity was already zero past
        // size.
        std::memset(grown + blob->capacity, 0, capacity - blob->capacity);
        blob->data = grown;
        blob->capacity = capacity;
    }
    std::memcpy(blob->data + blob->size, source, n);
    blob->size = needed;
    return ZRV_STATUS_OK;
}

zrv_status zrv_blob_reserve(zrv_blob* blob, size_t capacity) {
    if (blob == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    if (capacity <= blob->capacity)
        return ZRV_STATUS_OK;
    // A first reservation gets at least 64 bytes; after that the blob doubles like every buffer.
    size_t grown_capacity = zrv_round_up_capacity(blob->capacity == 0 ? 64 : blob->capacity, capacity);
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(blob->data, grown_capacity));
    if (grown == nullptr)
        return ZRV_STATUS_OUT_OF_MEMORY;
    blob->data = grown;
    blob->capacity = grown_capacity;
    zrv_platform_heap_grew();
    return ZRV_STATUS_OK;
}

// ---- arena ------------------------------------------------------------------

zrv_status zrv_arena_init(zrv_arena* arena, size_t block_size) {
    if (arena == nullptr)
        return ZRV_STATUS_INVALID_ARGUMENT;
    *arena = zrv_arena{};
    ZRV_TRY(zrv_buffer_init_for<zrv_arena_block>(&arena->blocks, 0));
    // A block size of 0 means 4096 bytes.
    arena->block_size = block_size == 0 ? 4096 : block_size;
    return ZRV_STATUS_OK;
}

static bool is_power_of_two(size_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The slow path of zrv_arena_alloc: the checks, an alignment of 0 taken as 1, and a new block
// when the last one has no room.
void* zrv_arena_alloc_growing(zrv_arena* arena, size_t size, size_t alignment) {
    if (arena == nullptr || size == 0)
        return nullptr;
    if (alignment == 0)
        return zrv_arena_alloc(arena, size, 1);
    if (!is_power_of_two(alignment))
        return nullptr;
    // Guards against an arena whose blocks buffer was never initialised or was released.
    if (!zrv_buffer_holds<zrv_arena_block>(&arena->blocks))
        return nullptr;
    if (size > SIZE_MAX - alignment)
        return nullptr;
    // The block is sized size + alignment, or the arena's block size when that is larger: size
    // 10000 with alignment 8 and block size 4096 gives 10008 bytes.
    size_t block_bytes = size + alignment;
    if (arena->block_size > block_bytes)
        block_bytes = arena->block_size;
    zrv_arena_block block{};
    block.data = static_cast<uint8_t*>(std::calloc(block_bytes, 1));
    if (block.data == nullptr)
        return nullptr;
    zrv_platform_heap_grew();
    block.size = block_bytes;
    // The request takes the start of the new block, and later fast-path allocations bump from
    // there.
    block.used = size;
    // If the block cannot be recorded it is freed at once, since nothing else would ever release
    // it.
    if (zrv_buffer_append(&arena->blocks, &block, 1) != ZRV_STATUS_OK) {
        std::free(block.data);
        return nullptr;
    }
    return block.data;
}

void zrv_arena_reset(zrv_arena* arena) {
    if (arena == nullptr || !zrv_buffer_holds<zrv_arena_block>(&arena->blocks))
        return;
    // Every block is kept and zeroed so that the bytes past used are zero again, which the inline
    // allocator relies on; new allocations then start in the last block only.
    for (size_t i = 0; i < arena->blocks.count; ++i) {
        zrv_arena_block* block = zrv_buffer_at<zrv_arena_block>(&arena->blocks, i);
        if (block->data != nullptr)
            std::memset(block->data, 0, block->size);
        block->used = 0;
    }
}

void zrv_arena_release(zrv_arena* arena) {
    if (arena == nullptr)
        return;
    if (zrv_buffer_holds<zrv_arena_block>(&arena->blocks)) {
        for (size_t i = 0; i < arena->blocks.count; ++i)
            std::free(zrv_buffer_at<zrv_arena_block>(&arena->blocks, i)->data);
    }
    zrv_buffer_release(&arena->blocks);
    *arena = zrv_arena{};
}
