#pragma once
// A GPU buffer of fixed-size elements: instance records read by the vertex shader, or the
// five-value arguments of an indirect draw. A CPU copy of the contents is always kept, so code
// and tests see what was uploaded even where no GL exists.
//
//   // given: uint32_t n
//   auto args = std::make_shared<br::GpuBuffer>(br::GpuBuffer::Kind::IndirectArguments, 5, 4);
//   args->SetData(std::vector<uint32_t>{36, n, 0, 0, 0});
#include <cstdint>
#include <cstring>
#include <vector>

namespace br {

class GpuBuffer {
public:
    enum class Kind { Structured, IndirectArguments };
    GpuBuffer(Kind kind, int count, int stride);
    ~GpuBuffer();
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;

    Kind kind() const { return kind_; }
    int count() const { return count_; }
    int stride() const { return stride_; }
    size_t byteSize() const { return data_.size(); }
    const std::vector<uint8_t>& data() const { return data_; }

    // Copies bytes in from the start; more than the buffer holds is cut off.
    void SetData(const void* bytes, size_t size);
    template <class T>
    void SetData(const std::vector<T>& items) { SetData(items.data(), items.size() * sizeof(T)); }
    template <class T>
    T Read(size_t index) const {
        T v{};
        if ((index + 1) * sizeof(T) <= data_.size()) std::memcpy(&v, data_.data() + index * sizeof(T), sizeof(T));
        return v;
    }

    // Frees the GPU storage; the buffer must not be drawn from afterwards.
    void Release();
    bool released() const { return released_; }

    // ---- GPU side: the GL name, uploading pending data first. 0 without GL or once released.
    unsigned GlBuffer();

private:
    Kind kind_;
    int count_, stride_;
    std::vector<uint8_t> data_;
    unsigned id_ = 0;
    uint32_t generation_ = 0;
    bool dirty_ = true;
    bool released_ = false;
};

}  // namespace br
