#include "explore/explore_sheet.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "commands/deep_colours.h"
#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_tone.h"
#include "deep/density_smoothing.h"
#include "deep/print_rows.h"
#include "deep/print_tone.h"
#include "explore/explore_check.h"
#include "records/crt_rand.h"

namespace mosaikon {

namespace {

// The workers give way to the thread that starts them (a window's, which must answer at once),
// as a nicer process would; where the system refuses, they run as they are.
void YieldToTheWindow() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kExploreWorkerNice);
}

// A palette table for a tone that takes none of its colours, the program's rand left as it was.
// The RGB thumbnail of the counts smoothed, in the tone of the counts themselves.
std::vector<std::uint8_t> SmoothedThumbnail(const DeepCounts& counts, const DeepTone& tone,
                                            const SmoothingSettings& smooth) {
    const DensityGrid densities = SmoothCounts(counts, smooth, 1);
    const PrintTone print(tone, kDeepDepth8);
    const PrintCells cells(print, 1, PrintCells::Holding::Densities);
    PrintPictureRows rows(densities.Units(), cells, 1);
    const std::size_t bytes = print.BytesPerPixel();
    std::vector<std::uint8_t> row(rows.RowBytes());
    std::vector<std::uint8_t> rgb(3 * rows.side() * rows.side());
    for (std::uint64_t y = 0; y < rows.side(); ++y) {
        rows.ComposeRow(y, row.data());
        std::uint8_t* out = rgb.data() + 3 * y * rows.side();
        for (std::uint64_t x = 0; x < rows.side(); ++x) {
            std::copy_n(row.data() + x * bytes, 3, out + 3 * x);  // a transparent pixel's colour
        }
    }
    return rgb;
}

PaletteTable QuietPalette() {
    const crt::StateKept kept;
    return PaletteTable();
}

}  // namespace

struct ExploreSheet::Candidate {
    bool judged = false;
    bool accepted = false;
    double hitShare = 0.0;
    std::uint64_t hitCells = 0;
    std::vector<std::uint8_t> rgb;
};

std::uint32_t ExploreDrawsOf(const ExploreOrder& order) {
    return order.rows * order.columns * kExploreDrawsPerCell;
}

std::string CheckExploreOrder(const ExploreOrder& order) {
    const auto within = [](std::uint32_t side) {
        return side >= kExploreMinSide && side <= kExploreMaxSide;
    };
    if (within(order.rows) && within(order.columns)) {
        return {};
    }
    return "a sheet has " + std::to_string(kExploreMinSide) + " to " +
           std::to_string(kExploreMaxSide) + " rows and columns";
}

std::string ReadExploreSides(const std::string& text, std::uint32_t& rows, std::uint32_t& columns) {
    const std::string why = "a sheet is RxC, 4 to 8 rows by 4 to 8 columns (as 6x6)";
    const std::size_t x = text.find_first_of("xX");
    const auto side = [](const std::string& digits) -> std::uint32_t {
        if (digits.size() != 1 || digits[0] < '0' || digits[0] > '9') {
            return 0;
        }
        return static_cast<std::uint32_t>(digits[0] - '0');
    };
    if (x == std::string::npos) {
        return why;
    }
    ExploreOrder order;
    order.rows = side(text.substr(0, x));
    order.columns = side(text.substr(x + 1));
    if (!CheckExploreOrder(order).empty()) {
        return why;
    }
    rows = order.rows;
    columns = order.columns;
    return {};
}

std::vector<std::uint8_t> ExploreThumbnail(const DeepCounts& counts, const PaletteTable& palette) {
    const DeepColours colours{DeepColours::Kind::Map, kDefaultDeepColours};
    ToneSettings settings = DeepToneIn(Tone::Log, 1.0, colours, std::nullopt, std::nullopt);
    settings.range = kAutoRange;
    return ExploreThumbnail(counts, palette, settings);
}

std::vector<std::uint8_t> ExploreThumbnail(const DeepCounts& counts, const PaletteTable& palette,
                                           const ToneSettings& settings) {
    const DeepTone tone(counts, settings, palette);
    if (settings.smooth && !tone.indexed()) {
        return SmoothedThumbnail(counts, tone, *settings.smooth);
    }
    DeepPictureRows rows(counts, tone, 1);
    std::vector<std::uint8_t> row(rows.RowBytes());
    std::vector<std::uint8_t> rgb(3 * rows.side() * rows.side());
    const std::vector<Rgb> colours = tone.Colours();
    const std::size_t bytes = tone.BytesPerPixel();
    for (std::uint64_t y = 0; y < rows.side(); ++y) {
        rows.ComposeRow(y, row.data());
        std::uint8_t* out = rgb.data() + 3 * y * rows.side();
        for (std::uint64_t x = 0; x < rows.side(); ++x) {
            const std::uint8_t* in = row.data() + x * bytes;
            // An index stands for its palette colour; a transparent pixel shows its colour.
            const Rgb c = tone.indexed() ? colours[in[0]] : Rgb{in[0], in[1], in[2]};
            out[3 * x] = c.red;
            out[3 * x + 1] = c.green;
            out[3 * x + 2] = c.blue;
        }
    }
    return rgb;
}

ExploreSheet::ExploreSheet(const ExploreOrder& order) : m_order(order), m_palette(QuietPalette()) {
    const std::uint32_t draws = ExploreDrawsOf(order);
    m_draws.reserve(draws);
    m_candidates.reserve(draws);
    for (std::uint32_t d = 0; d < draws; ++d) {
        m_draws.push_back(DrawExploreQuilt(order.seed + d, order.base));
        m_candidates.push_back(std::make_unique<Candidate>());
    }
    m_cells.resize(Cells());
    const unsigned threads =
        std::min<unsigned>(order.threads > 0 ? order.threads : DefaultDeepThreads(), draws);
    m_scratch = std::vector<ConvergenceTrial>(std::max(threads, 1u));
    m_working.store(threads);
    // The workers are started from a thread of their own: starting many threads can take the
    // caller's thread tens of milliseconds on a busy machine.
    if (!m_launcher.Start([this, threads] { Launch(threads); })) {
        m_working.store(0);
        Work(m_scratch.front());  // with no thread to be had the caller's thread does the work
    }
}

void ExploreSheet::Launch(unsigned threads) {
    std::vector<std::jthread> workers;
    try {
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([this, t] {
                YieldToTheWindow();
                Work(m_scratch[t]);
                m_working.fetch_sub(1, std::memory_order_release);
            });
        }
    } catch (const std::system_error&) {
        // Fewer workers only take longer; with none this thread does the work.
        m_working.fetch_sub(threads - static_cast<unsigned>(workers.size()),
                            std::memory_order_release);
        if (workers.empty()) {
            m_working.fetch_add(1);
            Work(m_scratch.front());
            m_working.fetch_sub(1, std::memory_order_release);
        }
    }
}

// The launcher stops the work and waits for its thread, which joins the workers.
ExploreSheet::~ExploreSheet() = default;

void ExploreSheet::WaitDone() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_doneSeen.wait(lock, [this] { return Done(); });
}

bool ExploreSheet::WaitDoneFor(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_doneSeen.wait_for(lock, most, [this] { return Done(); });
}

void ExploreSheet::Work(ConvergenceTrial& scratch) {
    while (!m_launcher.CancelRequested()) {
        const std::uint32_t d = m_next.fetch_add(1);
        if (d >= m_draws.size()) {
            return;
        }
        Judge(d, scratch);
    }
}

void ExploreSheet::Judge(std::uint32_t d, ConvergenceTrial& scratch) {
    const ExploreQuilt& q = m_draws[d];
    const DeepJob job{.quilt = q.quilt,
                      .seed = q.seed,
                      .cells = kExploreCells,
                      .trajectories = kExploreTrajectories,
                      .iterations = kExploreIterations,
                      .first = 0,
                      .last = kExploreTrajectories};
    Candidate& c = *m_candidates[d];
    try {
        DeepCounts counts(kExploreCells);
        const DeepControl control{.threads = 1, .cancel = m_launcher.CancelFlag()};
        const DeepOutcome outcome = GrowDeep(job, counts, control);
        if (outcome == DeepOutcome::Cancelled) {
            return;  // only once the sheet no longer needs it
        }
        if (outcome == DeepOutcome::Done) {
            c.hitCells = counts.NonZero();
            c.hitShare = static_cast<double>(c.hitCells) / static_cast<double>(counts.size());
            if (c.hitShare >= kExploreMinHitShare) {
                c.rgb = ExploreThumbnail(counts, m_palette);
            }
            // What the picture shows decides before the slower check of the program's run.
            c.accepted = c.hitShare >= kExploreMinHitShare && ShowsEnough(c.rgb) &&
                         SurvivesConvergenceCheck(q.quilt, m_order.gridSize, q.seed, scratch);
            if (!c.accepted) {
                c.rgb.clear();
            } else if (m_order.tone) {
                c.rgb = ExploreThumbnail(counts, m_palette, *m_order.tone);
            }
        }
    } catch (const std::bad_alloc&) {
        c.accepted = false;  // a draw that cannot be grown is passed over
    }
    Publish(d);
}

void ExploreSheet::Publish(std::uint32_t d) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_candidates[d]->judged = true;
    Settle();
}

void ExploreSheet::Settle() {
    std::uint32_t ready = m_ready.load(std::memory_order_relaxed);
    while (ready < Cells() && m_settled < m_draws.size() && m_candidates[m_settled]->judged) {
        Candidate& c = *m_candidates[m_settled];
        if (c.accepted) {
            ExploreCell& cell = m_cells[ready];
            cell.found = true;
            cell.quilt = m_draws[m_settled];
            cell.draw = m_settled;
            cell.hitShare = c.hitShare;
            cell.hitCells = c.hitCells;
            cell.rgb = std::move(c.rgb);
            ++ready;
        }
        ++m_settled;
    }
    if (m_settled == m_draws.size()) {
        ready = Cells();  // the draws are used up: the cells left stay empty
    }
    m_ready.store(ready, std::memory_order_release);
    if (ready == Cells()) {
        m_launcher.Cancel();
        m_doneSeen.notify_all();
    }
}

}  // namespace mosaikon
