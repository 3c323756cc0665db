// Growable element buffers, byte blobs, the bump arena and overflow-checked sizing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/status.h"

// Growable array of fixed-size elements. Capacity beyond count is not cleared: growing the count
// (resize, push_zero) clears the new elements, appending writes them.
struct zrv_buffer {
    void* data;
    size_t count;
    size_t capacity;
    size_t element_size;
};

// Growable byte array.
struct zrv_blob {
    uint8_t* data;
    size_t size;
    size_t capacity;
};

struct zrv_arena_block {
    uint8_t* data;
    size_t size;
    size_t used;
};

// Bump allocator; blocks is a zrv_buffer of zrv_arena_block.
struct zrv_arena {
    zrv_buffer blocks;
    size_t block_size;
};

// True on overflow (or a null out); otherwise stores a * b.
bool zrv_mul_overflow(size_t a, size_t b, size_t* out);
size_t zrv_round_up_capacity(size_t current, size_t needed);

zrv_status zrv_buffer_init(zrv_buffer* buffer, size_t element_size, size_t initial_capacity);
void zrv_buffer_release(zrv_buffer* buffer);
zrv_status zrv_buffer_reserve(zrv_buffer* buffer, size_t capacity);
zrv_status zrv_buffer_resize(zrv_buffer* buffer, size_t count);
zrv_status zrv_buffer_append(zrv_buffer* buffer, const void* source, size_t n);
// The slot of a new cleared element at the end, or null (a buffer that was never initialised, or
// no memory). The common case, room within the stretch already mapped, is inline below.
inline void* zrv_buffer_push_zero(zrv_buffer* buffer);
void* zrv_buffer_push_zero_growing(zrv_buffer* buffer);
// Gives back the room beyond the count (a list that is complete); only a hint: on failure the
// buffer stays as it was.
void zrv_buffer_shrink_to_fit(zrv_buffer* buffer);
// For memory filled front to back (capacity bytes from data, filled from old_end to new_end):
// when the end enters a new stretch of ZRV_BUFFER_PREFAULT_STRETCH bytes, the rest of that stretch
// and the next are mapped in one request, so that filling a large array costs a few requests
// instead of a page fault per page, and at most one stretch of memory more. Memory of less than
// two stretches is left alone.
void zrv_prefault_ahead(void* data, size_t capacity, size_t old_end, size_t new_end);
inline constexpr size_t ZRV_BUFFER_PREFAULT_STRETCH = size_t{1} << 18;
// Called after a buffer's count grew from old_count (resize and append do it themselves).
void zrv_buffer_grew(const zrv_buffer* buffer, size_t old_count);

zrv_status zrv_blob_init(zrv_blob* blob, size_t size);
void zrv_blob_release(zrv_blob* blob);
zrv_status zrv_blob_append(zrv_blob* blob, const void* source, size_t n);
zrv_status zrv_blob_reserve(zrv_blob* blob, size_t capacity);

zrv_status zrv_arena_init(zrv_arena* arena, size_t block_size);
// Zeroed memory from the arena (null for no arena, size 0, an alignment that is not a power of
// two, or no memory). The common case, room in the last block, is inline below.
inline void* zrv_arena_alloc(zrv_arena* arena, size_t size, size_t alignment);
void* zrv_arena_alloc_growing(zrv_arena* arena, size_t size, size_t alignment);
void zrv_arena_reset(zrv_arena* arena);
void zrv_arena_release(zrv_arena* arena);

// Typed access to buffers. Callers that did not create a buffer check its element size first.
template <typename T>
inline bool zrv_buffer_holds(const zrv_buffer* buffer) {
    return buffer != nullptr && buffer->element_size == sizeof(T);
}

template <typename T>
inline T* zrv_buffer_items(const zrv_buffer* buffer) {
    return static_cast<T*>(buffer->data);
}

template <typename T>
inline T* zrv_buffer_at(const zrv_buffer* buffer, size_t index) {
    return static_cast<T*>(buffer->data) + index;
}

template <typename T>
inline zrv_status zrv_buffer_init_for(zrv_buffer* buffer, size_t initial_capacity) {
    return zrv_buffer_init(buffer, sizeof(T), initial_capacity);
}

// Most pushes find room and stay inside the stretch of memory already mapped (see
// zrv_prefault_ahead); those are done here, the others by zrv_buffer_append.
template <typename T>
inline zrv_status zrv_buffer_push(zrv_buffer* buffer, const T& value) {
    if (!zrv_buffer_holds<T>(buffer))
        return buffer == nullptr ? ZRV_STATUS_INVALID_ARGUMENT : ZRV_STATUS_INVALID_STATE;
    const size_t count = buffer->count;
    const size_t old_end = count * sizeof(T);
    if (count < buffer->capacity && old_end != 0 &&
        old_end / ZRV_BUFFER_PREFAULT_STRETCH == (old_end + sizeof(T)) / ZRV_BUFFER_PREFAULT_STRETCH) {
        std::memcpy(static_cast<unsigned char*>(buffer->data) + old_end, &value, sizeof(T));
        buffer->count = count + 1;
        return ZRV_STATUS_OK;
    }
    return zrv_buffer_append(buffer, &value, 1);
}

inline void* zrv_buffer_push_zero(zrv_buffer* buffer) {
    if (buffer != nullptr && buffer->element_size != 0 && buffer->count < buffer->capacity) {
        const size_t old_end = buffer->count * buffer->element_size;
        if (old_end != 0 && old_end / ZRV_BUFFER_PREFAULT_STRETCH ==
                                (old_end + buffer->element_size) / ZRV_BUFFER_PREFAULT_STRETCH) {
            void* slot = static_cast<unsigned char*>(buffer->data) + old_end;
            std::memset(slot, 0, buffer->element_size);
            ++buffer->count;
            return slot;
        }
    }
    return zrv_buffer_push_zero_growing(buffer);
}

inline void* zrv_arena_alloc(zrv_arena* arena, size_t size, size_t alignment) {
    if (arena != nullptr && size != 0 && alignment != 0 && (alignment & (alignment - 1)) == 0 &&
        arena->blocks.count != 0 && arena->blocks.element_size == sizeof(zrv_arena_block)) {
        zrv_arena_block* last = static_cast<zrv_arena_block*>(arena->blocks.data) + (arena->blocks.count - 1);
        size_t start = last->used + (alignment - 1);
        if (start >= last->used) {
            start &= ~(alignment - 1);
            // Bytes past `used` are still zero: blocks come zeroed and a reset clears them.
            if (start <= last->size && size <= last->size - start) {
                last->used = start + size;
                return last->data + start;
            }
        }
    }
    return zrv_arena_alloc_growing(arena, size, alignment);
}

// Runs a callable when the scope ends unless dismissed; used to release partly built records.
template <typename F>
class zrv_scope_guard {
public:
    explicit zrv_scope_guard(F fn) : fn_(fn) {}
    ~zrv_scope_guard() {
        if (active_)
            fn_();
    }
    void dismiss() { active_ = false; }
    zrv_scope_guard(const zrv_scope_guard&) = delete;
    zrv_scope_guard& operator=(const zrv_scope_guard&) = delete;

private:
    F fn_;
    bool active_ = true;
};
