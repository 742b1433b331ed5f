/*
 * Wraps FFTW single-precision plans: ComplexBuffer owns library-allocated arrays, and Dft makes
 * in-place forward and backward plans at construction and an out-of-place forward plan on first
 * use. Every plan creation and destruction holds the one PlannerLock, while execution does not.
 * Each plan remembers the alignment of the array it was made on, and data aligned otherwise is
 * copied into a fresh ComplexBuffer, transformed and copied back.
 */
#include "platform/dft.h"

#include "platform/errors.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace qw {

namespace {

// The library's planner keeps global state; plan creation and destruction
// must not overlap.
std::mutex& PlannerLock() {
    static std::mutex lock;
    return lock;
}

// Throws XMemError naming the operation instead of returning null, so callers never receive an
// empty pointer.
ComplexF* AllocateComplex(int n, const char* operation) {
    void* p = fftwf_malloc(sizeof(ComplexF) * static_cast<std::size_t>(n));
    if (!p) throw XMemError(operation);
    return static_cast<ComplexF*>(p);
}

fftwf_complex* AsLibrary(ComplexF* p) {
    return reinterpret_cast<fftwf_complex*>(p);
}

} // namespace

// ---------------------------------------------------------------------------
// ComplexBuffer

ComplexBuffer::ComplexBuffer(int n) {
    Dimension(n);
}

ComplexBuffer::ComplexBuffer(ComplexBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

// Frees the current array before taking the other's; the moved-from buffer is left empty with size
// 0.
ComplexBuffer& ComplexBuffer::operator=(ComplexBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

ComplexBuffer::~ComplexBuffer() {
    Release();
}

void ComplexBuffer::Dimension(int n) {
    if (n < 0) throw XError("Bad dimension in ComplexBuffer::Dimension", n, 0);
    if (n == size_) return;
    // Release runs before allocating, so a failed allocation leaves the buffer empty rather than
    // at its old size; n == 0 also ends empty.
    Release();
    if (n == 0) return;
    data_ = AllocateComplex(n, "ComplexBuffer::Dimension");
    size_ = n;
    Zero();
}

void ComplexBuffer::Release() {
    if (data_) fftwf_free(data_);
    data_ = nullptr;
    size_ = 0;
}

void ComplexBuffer::Zero() {
    if (data_) std::memset(static_cast<void*>(data_), 0, sizeof(ComplexF) * static_cast<std::size_t>(size_));
}

// ---------------------------------------------------------------------------
// Dft

struct Dft::Plans {
    int n = 0;
    float scale = 1.0f;
    int alignment = 0; // of the arrays the plans were made on
    fftwf_plan forward = nullptr;
    fftwf_plan backward = nullptr;
    // Made on first use: most transforms never run out of place.
    mutable std::once_flag outOfPlaceOnce;
    mutable fftwf_plan forwardOutOfPlace = nullptr;
    mutable int inAlignment = 0, outAlignment = 0;

    ~Plans() {
        std::lock_guard<std::mutex> guard(PlannerLock());
        if (forward) fftwf_destroy_plan(forward);
        if (backward) fftwf_destroy_plan(backward);
        if (forwardOutOfPlace) fftwf_destroy_plan(forwardOutOfPlace);
    }

    // A failed input allocation throws out of call_once, which then runs again on the next call; a
    // failed output allocation or a refused plan leaves forwardOutOfPlace null, and the copying
    // path is used from then on.
    void PlanOutOfPlace() const {
        ComplexF* in = AllocateComplex(n, "Dft::ForwardUnscaled");
        auto* out = static_cast<ComplexF*>(fftwf_malloc(sizeof(ComplexF) * static_cast<std::size_t>(n)));
        if (out) {
            inAlignment = fftwf_alignment_of(reinterpret_cast<float*>(in));
            outAlignment = fftwf_alignment_of(reinterpret_cast<float*>(out));
            std::lock_guard<std::mutex> guard(PlannerLock());
            forwardOutOfPlace = fftwf_plan_dft_1d(n, AsLibrary(in), AsLibrary(out), FFTW_FORWARD,
                                                  FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        }
        fftwf_free(in);
        if (out) fftwf_free(out);
    }

    // Storage whose alignment differs from the planning array's pays one allocation and two copies
    // of n values on every call.
    void Execute(fftwf_plan plan, ComplexF* data) const {
        if (fftwf_alignment_of(reinterpret_cast<float*>(data)) == alignment) {
            fftwf_execute_dft(plan, AsLibrary(data), AsLibrary(data));
            return;
        }
        // A plan may only run on arrays aligned as the ones it was made on.
        ComplexBuffer copy(n);
        std::memcpy(static_cast<void*>(copy.Data()), data, sizeof(ComplexF) * static_cast<std::size_t>(n));
        fftwf_execute_dft(plan, AsLibrary(copy.Data()), AsLibrary(copy.Data()));
        std::memcpy(static_cast<void*>(data), copy.Data(), sizeof(ComplexF) * static_cast<std::size_t>(n));
    }
};

Dft::Dft(int n, float forwardScale) {
    if (n < 1 || n > kMaxSize) throw XError("Bad transform length in Dft::Dft", n, 0);
    // Plans are built in a local owner, so if a plan is refused the throw destroys any plan
    // already made and plans_ is never set.
    auto plans = std::make_unique<Plans>();
    plans->n = n;
    plans->scale = forwardScale;
    // Estimated plans never touch the arrays, so the pages of this buffer are
    // not even committed; it only gives the planner the alignment and the
    // in-place layout.
    ComplexF* scratch = AllocateComplex(n, "Dft::Dft");
    plans->alignment = fftwf_alignment_of(reinterpret_cast<float*>(scratch));
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        plans->forward =
            fftwf_plan_dft_1d(n, AsLibrary(scratch), AsLibrary(scratch), FFTW_FORWARD, FFTW_ESTIMATE);
        plans->backward =
            fftwf_plan_dft_1d(n, AsLibrary(scratch), AsLibrary(scratch), FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    fftwf_free(scratch);
    // The scratch array is freed before this check, so it is not leaked when a plan is refused.
    if (!plans->forward || !plans->backward) throw XError("Transform plan refused in Dft::Dft", n, 0);
    plans_ = std::move(plans);
}

Dft::~Dft() = default;

int Dft::Size() const {
    return plans_->n;
}

float Dft::ForwardScale() const {
    return plans_->scale;
}

void Dft::Forward(ComplexF* data) const {
    plans_->Execute(plans_->forward, data);
    const float s = plans_->scale;
    // std::complex<float> is laid out as two floats, so scaling runs over 2n floats, and a scale
    // of 1 skips the pass. With n = 4 and scale 1/4, Backward(Forward(x)) returns x because
    // Backward adds a factor of n.
    if (s == 1.0f) return;
    float* f = reinterpret_cast<float*>(data);
    const int count = 2 * plans_->n;
    for (int i = 0; i < count; ++i) f[i] *= s;
}

void Dft::ForwardUnscaled(ComplexF* data) const {
    plans_->Execute(plans_->forward, data);
}

void Dft::ForwardUnscaled(const ComplexF* in, ComplexF* out) const {
    const Plans& p = *plans_;
    std::call_once(p.outOfPlaceOnce, [&p] { p.PlanOutOfPlace(); });
    // The library takes a non-const pointer, but the FFTW_PRESERVE_INPUT flag in PlanOutOfPlace
    // keeps it from writing to in.
    ComplexF* source = const_cast<ComplexF*>(in); // the plan preserves its input
    if (p.forwardOutOfPlace && fftwf_alignment_of(reinterpret_cast<float*>(source)) == p.inAlignment &&
        fftwf_alignment_of(reinterpret_cast<float*>(out)) == p.outAlignment) {
        fftwf_execute_dft(p.forwardOutOfPlace, AsLibrary(source), AsLibrary(out));
        return;
    }
    // Fallback: copy into out and transform there in place; in and out must not overlap for this
    // memcpy.
    std::memcpy(static_cast<void*>(out), in, sizeof(ComplexF) * static_cast<std::size_t>(p.n));
    p.Execute(p.forward, out);
}

void Dft::Backward(ComplexF* data) const {
    plans_->Execute(plans_->backward, data);
}

// ---------------------------------------------------------------------------

void Cis(const float* x, ComplexF* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = ComplexF(std::cos(x[i]), std::sin(x[i]));
}

} // namespace qw
