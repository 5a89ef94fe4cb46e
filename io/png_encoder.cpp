#include "io/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <new>
#include <thread>

#include "io/png_band.h"
#include "io/png_band_workers.h"
#include "records/usable_cpus.h"

namespace mosaikon {

namespace {

constexpr std::uint32_t kMaxSide = 0x7FFFFFFFu;
// A band's filtered bytes: big enough that the sync flush and the fresh start of each band
// cost little of the ratio, small enough that a 16384-pixel picture has hundreds of bands.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
// The bands waiting to be written, in all: a bound on the memory when rows are wide.
constexpr std::size_t kInFlightBytes = std::size_t{64} << 20;
// The longest IDAT chunk written.
constexpr std::size_t kMaxIdatBytes = std::size_t{1} << 30;

// Deep pictures are noise to a row filter: with no filter at level 1 they come out half the
// size of the adaptive filters' at level 6, and compress three times as fast (with alpha as
// without). The program's palette pictures have always been written unfiltered, at zlib's
// default level, 6.
int LevelOf(PngColour colour) {
    return colour == PngColour::Indexed8 ? 6 : 1;
}

// IHDR's colour type.
std::uint8_t ColourType(PngColour colour) {
    switch (colour) {
        case PngColour::Indexed8:
            return 3;
        case PngColour::Rgb8:
        case PngColour::Rgb16:
            return 2;
        case PngColour::Rgba8:
        case PngColour::Rgba16:
            break;
    }
    return 6;
}

// IHDR's bits per sample.
std::uint8_t BitDepth(PngColour colour) {
    return colour == PngColour::Rgb16 || colour == PngColour::Rgba16 ? 16 : 8;
}

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// A decoder skips such a chunk when it does not know it, and no registered chunk has its type.
bool IsPrivateAncillary(const PngChunk& chunk) {
    const std::array<char, 4>& t = chunk.type;
    return IsLower(t[0]) && IsLower(t[1]) && IsUpper(t[2]) && (IsLower(t[3]) || IsUpper(t[3])) &&
           chunk.data.size() <= kMaxSide;
}

bool IsDescribable(const PngHeader& h) {
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide ||
        h.pixelsPerMetre > kMaxSide) {
        return false;
    }
    const bool indexed = h.colour == PngColour::Indexed8;
    if (indexed ? h.palette.empty() || h.palette.size() > 256 : !h.palette.empty()) {
        return false;
    }
    return std::all_of(h.chunks.begin(), h.chunks.end(), IsPrivateAncillary);
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void SetU32(std::uint8_t* at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        at[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
    }
}

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
              std::size_t size) {
    PutU32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutU32(out, Crc(0, out.data() + start, out.size() - start));
}

// The signature and every chunk before the pixels, in the order they have always had.
std::vector<std::uint8_t> HeaderBytes(const PngHeader& h) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    PutU32(ihdr, h.width);
    PutU32(ihdr, h.height);
    const bool indexed = h.colour == PngColour::Indexed8;
    // 8 or 16 bits, palette, RGB or RGBA, deflate, the adaptive filter method, no interlace.
    ihdr.insert(ihdr.end(), {BitDepth(h.colour), ColourType(h.colour), 0, 0, 0});
    PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
    if (indexed) {
        std::vector<std::uint8_t> plte;
        for (const Rgb& c : h.palette) {
            plte.insert(plte.end(), {c.red, c.green, c.blue});
        }
        PutChunk(out, "PLTE", plte.data(), plte.size());
    }
    if (h.pixelsPerMetre != 0) {
        std::vector<std::uint8_t> phys;
        PutU32(phys, h.pixelsPerMetre);
        PutU32(phys, h.pixelsPerMetre);
        phys.push_back(1);  // the unit is the metre
        PutChunk(out, "pHYs", phys.data(), phys.size());
    }
    for (const PngChunk& chunk : h.chunks) {
        PutChunk(out, chunk.type.data(), chunk.data.data(), chunk.data.size());
    }
    return out;
}

}  // namespace

std::size_t PngPixelBytes(PngColour colour) {
    switch (colour) {
        case PngColour::Indexed8:
            return 1;
        case PngColour::Rgb8:
            return 3;
        case PngColour::Rgba8:
            return 4;
        case PngColour::Rgb16:
            return 6;
        case PngColour::Rgba16:
            break;
    }
    return 8;
}

struct PngEncoder::Impl {
    enum class Stage { Fresh, Rows, Done };

    Impl(ByteSink& s, const PngHeader& h, unsigned t) : sink(s), header(h), threads(t) {}

    IoStatus Fail(int error) {
        if (status.ok()) {
            status = IoStatus::Failed(IoCause::Other, error);
        }
        return status;
    }
    void Plan();
    std::shared_ptr<PngBand> NewBand(const PngBand* previous) const;
    IoStatus Dispatch();
    void Prepare(PngBand& band, unsigned worker);
    IoStatus SubmitComposed();
    IoStatus Drain(bool all);
    IoStatus WriteBand(PngBand& band);
    IoStatus WriteIdats(PngBand& band);

    ByteSink& sink;
    const PngHeader header;
    unsigned threads;
    IoStatus status;
    std::uint32_t rows = 0;
    Stage stage = Stage::Fresh;
    std::size_t rowBytes = 0, bandRows = 1, maxInFlight = 1;
    // Composed rows: the workers' composers (kept alive until the workers have stopped), the
    // caller's cancel, and the rows in the sink with whom to tell of them.
    std::vector<std::unique_ptr<PngRowComposer>> composers;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(std::uint64_t)> written;
    std::uint64_t rowsOut = 0;
    std::unique_ptr<PngBandWorkers> workers;
    std::shared_ptr<PngBand> filling;
    std::deque<std::shared_ptr<PngBand>> inFlight;  // submitted, in the file's order
    std::uint32_t adler = 1;
};

void PngEncoder::Impl::Plan() {
    rowBytes = std::size_t{header.width} * PngPixelBytes(header.colour);
    const std::size_t bandBytes = kBandBytes / (rowBytes + 1) * (rowBytes + 1);
    bandRows = std::max<std::size_t>(1, kBandBytes / (rowBytes + 1));
    const std::size_t bands = (header.height + bandRows - 1) / bandRows;
    if (threads == 0) {
        // A picture of one band is deflated on one thread: the system need not be asked.
        threads = bands > 1 ? UsableCpuCount() : 1;
    }
    const std::size_t used = std::min<std::size_t>(threads, bands);
    maxInFlight =
        std::clamp<std::size_t>(kInFlightBytes / std::max(bandBytes, rowBytes + 1), 1, 2 * used);
    workers = std::make_unique<PngBandWorkers>(
        used > 1 ? static_cast<unsigned>(used) : 0,
        [this](PngBand& band, unsigned worker) { Prepare(band, worker); });
}

void PngEncoder::Impl::Prepare(PngBand& band, unsigned worker) {
    if (band.composeRows > 0) {
        ComposeBand(band, *composers[worker], rowBytes, cancel);
    }
}

// The next band of composed rows, to the workers.
IoStatus PngEncoder::Impl::SubmitComposed() {
    auto band = std::make_shared<PngBand>();
    band->level = LevelOf(header.colour);
    band->first = rows == 0;
    band->firstRow = rows;
    band->composeRows = std::min<std::size_t>(bandRows, header.height - rows);
    rows += static_cast<std::uint32_t>(band->composeRows);
    band->last = rows == header.height;
    workers->Submit(band);
    inFlight.push_back(std::move(band));
    return Drain(false);
}

std::shared_ptr<PngBand> PngEncoder::Impl::NewBand(const PngBand* previous) const {
    auto band = std::make_shared<PngBand>();
    band->level = LevelOf(header.colour);
    band->first = previous == nullptr;
    if (previous != nullptr) {
        // The window the decoder has when it reaches this band.
        const std::vector<std::uint8_t>& own = previous->filtered;
        const std::vector<std::uint8_t>& before = previous->dictionary;
        const std::size_t fromOwn = std::min(own.size(), kPngWindowBytes);
        const std::size_t fromBefore = std::min(before.size(), kPngWindowBytes - fromOwn);
        band->dictionary.assign(before.end() - static_cast<std::ptrdiff_t>(fromBefore),
                                before.end());
        band->dictionary.insert(band->dictionary.end(),
                                own.end() - static_cast<std::ptrdiff_t>(fromOwn), own.end());
    }
    const std::size_t left = header.height - rows;
    band->filtered.reserve(std::min(left, bandRows) * (rowBytes + 1));
    return band;
}

IoStatus PngEncoder::Impl::Dispatch() {
    std::shared_ptr<PngBand> full = std::move(filling);
    full->last = rows == header.height;
    if (!full->last) {
        filling = NewBand(full.get());
    }
    workers->Submit(full);
    inFlight.push_back(std::move(full));
    return Drain(false);
}

// Writes the bands at the front that are deflated, and waits for them while too many are
// waiting (or, with `all`, until none is).
IoStatus PngEncoder::Impl::Drain(bool all) {
    while (!inFlight.empty() && status.ok()) {
        PngBand& front = *inFlight.front();
        if (!all && inFlight.size() <= maxInFlight && !workers->Done(front)) {
            break;
        }
        workers->Wait(front);
        WriteBand(front);
        inFlight.pop_front();
    }
    return status;
}

IoStatus PngEncoder::Impl::WriteBand(PngBand& band) {
    if (band.error != 0) {
        return Fail(band.error == ENOMEM ? ENOMEM : 0);
    }
    adler = static_cast<std::uint32_t>(
        adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes)));
    if (band.last) {
        const std::size_t at = band.chunk.size();
        PutU32(band.chunk, adler);
        band.crc = Crc(band.crc, band.chunk.data() + at, 4);
    }
    if (!WriteIdats(band).ok()) {
        return status;
    }
    rowsOut += band.filteredBytes / (rowBytes + 1);
    if (written) {
        written(rowsOut);
    }
    return status;
}

// The band's compressed bytes as one IDAT chunk, or for a band of huge rows as several.
IoStatus PngEncoder::Impl::WriteIdats(PngBand& band) {
    std::vector<std::uint8_t>& chunk = band.chunk;
    const std::size_t data = chunk.size() - 8;
    if (data <= kMaxIdatBytes) {
        SetU32(chunk.data(), static_cast<std::uint32_t>(data));
        PutU32(chunk, band.crc);
        status = sink.Write(chunk.data(), chunk.size());
        return status;
    }
    for (std::size_t at = 8; at < chunk.size() && status.ok(); at += kMaxIdatBytes) {
        const std::size_t size = std::min(kMaxIdatBytes, chunk.size() - at);
        std::vector<std::uint8_t> piece;
        PutChunk(piece, "IDAT", chunk.data() + at, size);
        status = sink.Write(piece.data(), piece.size());
    }
    return status;
}

PngEncoder::PngEncoder(ByteSink& sink, const PngHeader& header, unsigned threads)
    : m_impl(std::make_unique<Impl>(sink, header, threads)) {}

PngEncoder::~PngEncoder() = default;

IoStatus PngEncoder::Begin() {
    Impl& m = *m_impl;
    if (!m.status.ok() || m.stage != Impl::Stage::Fresh || !IsDescribable(m.header)) {
        return m.Fail(EINVAL);
    }
    try {
        const std::vector<std::uint8_t> head = HeaderBytes(m.header);
        m.Plan();
        m.filling = m.NewBand(nullptr);
        m.stage = Impl::Stage::Rows;
        m.status = m.sink.Write(head.data(), head.size());
    } catch (const std::bad_alloc&) {
        return m.Fail(ENOMEM);
    }
    return m.status;
}

IoStatus PngEncoder::WriteRow(const std::uint8_t* row) {
    Impl& m = *m_impl;
    if (!m.status.ok() || m.stage != Impl::Stage::Rows || m.rows >= m.header.height) {
        return m.Fail(EINVAL);
    }
    try {
        // Filter type 0: the row as it is.
        m.filling->filtered.push_back(0);
        m.filling->filtered.insert(m.filling->filtered.end(), row, row + m.rowBytes);
        ++m.rows;
        if (m.rows % m.bandRows == 0 || m.rows == m.header.height) {
            return m.Dispatch();
        }
    } catch (const std::bad_alloc&) {
        return m.Fail(ENOMEM);
    }
    return m.status;
}

IoStatus PngEncoder::WriteComposedRows(
    const std::function<std::unique_ptr<PngRowComposer>()>& newComposer,
    const std::atomic<bool>* cancel, const std::function<void(std::uint64_t)>& written) {
    Impl& m = *m_impl;
    if (!m.status.ok() || m.stage != Impl::Stage::Rows || m.rows != 0) {
        return m.Fail(EINVAL);
    }
    try {
        for (unsigned k = m.workers->Threads(); k > 0; --k) {
            m.composers.push_back(newComposer());
            if (m.composers.back() == nullptr) {
                return m.Fail(EINVAL);
            }
        }
        m.cancel = cancel;
        m.written = written;
        m.filling.reset();
        while (m.rows < m.header.height && m.status.ok()) {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                return m.Fail(0);
            }
            m.SubmitComposed();
        }
    } catch (const std::bad_alloc&) {
        return m.Fail(ENOMEM);
    }
    return m.status;
}

IoStatus PngEncoder::Finish() {
    Impl& m = *m_impl;
    if (!m.status.ok() || m.stage != Impl::Stage::Rows || m.rows != m.header.height) {
        return m.Fail(EINVAL);
    }
    if (!m.Drain(true).ok()) {
        return m.status;
    }
    m.stage = Impl::Stage::Done;
    std::vector<std::uint8_t> end;
    PutChunk(end, "IEND", nullptr, 0);
    m.status = m.sink.Write(end.data(), end.size());
    return m.status;
}

}  // namespace mosaikon
