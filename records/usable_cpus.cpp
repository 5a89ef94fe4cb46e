#include "records/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

namespace mosaikon {

namespace {

// The words of `text` between any of `separators`.
std::vector<std::string_view> Words(std::string_view text, const char* separators = " \t\n") {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(separators);
        if (end != 0) {
            words.push_back(text.substr(0, end));
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return words;
}

template <class T>
std::optional<T> WholeNumber(std::string_view word) {
    T value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned> Quota(std::uint64_t quota, std::uint64_t period) {
    if (quota == 0 || period == 0) {
        return std::nullopt;
    }
    const std::uint64_t cpus = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(
        std::min<std::uint64_t>(cpus, std::numeric_limits<unsigned>::max()));
}

std::optional<std::string> FileText(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// mountinfo writes a space, a tab, a newline and a backslash in a path as \ and three octal
// digits.
std::string Unescaped(std::string_view word) {
    std::string path;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '\\' && i + 3 < word.size()) {
            const std::string_view digits = word.substr(i + 1, 3);
            int value = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value, 8);
            if (error == std::errc{} && end == digits.data() + digits.size()) {
                path += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        path += word[i];
    }
    return path;
}

// One hierarchy of control groups: where it is mounted, and the group of it the mount shows.
struct CgroupMount {
    std::string point;
    std::string root;
};

bool HasWord(std::string_view list, std::string_view word) {
    const auto words = Words(list, ",");
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The mount of cgroup v2 (`v1` false) or of v1's hierarchy with the cpu controller.
std::optional<CgroupMount> FindMount(std::string_view mountinfo, bool v1) {
    std::istringstream lines{std::string(mountinfo)};
    for (std::string line; std::getline(lines, line);) {
        const auto words = Words(line);
        // Six fields, those the mount may add, a "-", then its type, source and options.
        if (words.size() < 10) {
            continue;
        }
        const auto dash = std::find(words.begin() + 6, words.end(), "-");
        if (words.end() - dash < 4) {
            continue;
        }
        const std::string_view type = dash[1];
        const std::string_view options = dash[3];
        if (v1 ? type == "cgroup" && HasWord(options, "cpu") : type == "cgroup2") {
            return CgroupMount{Unescaped(words[4]), Unescaped(words[3])};
        }
    }
    return std::nullopt;
}

// The usual mounts, where the mount table cannot be read.
CgroupMount UsualMount(bool v1) {
    return {v1 ? "/sys/fs/cgroup/cpu" : "/sys/fs/cgroup", "/"};
}

// The group's path in its hierarchy from /proc/self/cgroup: v2's "0::/path", or v1's
// "N:cpu,cpuacct:/path".
std::optional<std::string> GroupPath(std::string_view cgroup, bool v1) {
    std::istringstream lines{std::string(cgroup)};
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string_view controllers =
            std::string_view(line).substr(first + 1, second - first - 1);
        if (v1 ? HasWord(controllers, "cpu") : line.compare(0, second + 1, "0::") == 0) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

std::optional<unsigned> GroupQuota(const std::string& dir, bool v1) {
    if (!v1) {
        const auto text = FileText(dir + "/cpu.max");
        return text ? CpuMaxQuota(*text) : std::nullopt;
    }
    const auto quota = FileText(dir + "/cpu.cfs_quota_us");
    const auto period = FileText(dir + "/cpu.cfs_period_us");
    return quota && period ? CfsQuota(*quota, *period) : std::nullopt;
}

std::optional<unsigned> Smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
    if (a && b) {
        return std::min(*a, *b);
    }
    return a ? a : b;
}

// The smallest quota of the process's group in one hierarchy and of the groups above it, up to
// the one its mount shows.
std::optional<unsigned> HierarchyQuota(const std::string& root, const std::string& cgroup,
                                       const std::optional<std::string>& mountinfo, bool v1) {
    const std::optional<std::string> path = GroupPath(cgroup, v1);
    if (!path) {
        return std::nullopt;
    }
    const CgroupMount mount =
        (mountinfo ? FindMount(*mountinfo, v1) : std::nullopt).value_or(UsualMount(v1));
    // A mount that shows a group below the hierarchy's top holds the path's rest; one that
    // shows a group the path is not under (another namespace's) shows the process's own.
    std::string rest;
    const std::string top = mount.root == "/" ? "" : mount.root;
    if (path->compare(0, top.size(), top) == 0 &&
        (path->size() == top.size() || (*path)[top.size()] == '/')) {
        rest = path->substr(top.size());
    }
    while (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    std::optional<unsigned> quota;
    for (;;) {
        quota = Smaller(quota, GroupQuota(root + mount.point + rest, v1));
        if (rest.empty()) {
            return quota;
        }
        const std::size_t slash = rest.rfind('/');
        rest.erase(slash == std::string::npos ? 0 : slash);
    }
}

unsigned AffinityCpus() {
    // Masks grow with the machine: ask again with room for twice as many CPUs while the
    // system says the mask will not fit.
    for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
        cpu_set_t* mask = CPU_ALLOC(static_cast<std::size_t>(cpus));
        if (mask == nullptr) {
            break;
        }
        const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(cpus));
        CPU_ZERO_S(bytes, mask);
        const int got = sched_getaffinity(0, bytes, mask);
        const int error = errno;
        const int counted = got == 0 ? CPU_COUNT_S(bytes, mask) : 0;
        CPU_FREE(mask);
        if (got == 0) {
            return static_cast<unsigned>(std::max(counted, 1));
        }
        if (error != EINVAL) {
            break;
        }
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::optional<unsigned> CpuMaxQuota(std::string_view cpuMax) {
    const auto words = Words(cpuMax);
    if (words.empty() || words.size() > 2 || words[0] == "max") {
        return std::nullopt;
    }
    const auto quota = WholeNumber<std::uint64_t>(words[0]);
    // The kernel writes both; the period is 100 ms unless set otherwise.
    const auto period =
        words.size() == 2 ? WholeNumber<std::uint64_t>(words[1]) : std::uint64_t{100000};
    return quota && period ? Quota(*quota, *period) : std::nullopt;
}

std::optional<unsigned> CfsQuota(std::string_view quotaUs, std::string_view periodUs) {
    const auto quotaWords = Words(quotaUs);
    const auto periodWords = Words(periodUs);
    if (quotaWords.size() != 1 || periodWords.size() != 1) {
        return std::nullopt;
    }
    const auto quota = WholeNumber<std::int64_t>(quotaWords[0]);
    const auto period = WholeNumber<std::int64_t>(periodWords[0]);
    if (!quota || !period || *quota <= 0 || *period <= 0) {
        return std::nullopt;
    }
    return Quota(static_cast<std::uint64_t>(*quota), static_cast<std::uint64_t>(*period));
}

std::optional<unsigned> CpuQuotaUnder(const std::string& root) {
    const std::optional<std::string> cgroup = FileText(root + "/proc/self/cgroup");
    if (!cgroup) {
        return std::nullopt;
    }
    const std::optional<std::string> mountinfo = FileText(root + "/proc/self/mountinfo");
    return Smaller(HierarchyQuota(root, *cgroup, mountinfo, false),
                   HierarchyQuota(root, *cgroup, mountinfo, true));
}

CpuBudget UsableCpus() {
    CpuBudget budget;
    budget.affinity = AffinityCpus();
    budget.quota = CpuQuotaUnder("");
    budget.cpus =
        std::max(1u, budget.quota ? std::min(budget.affinity, *budget.quota) : budget.affinity);
    return budget;
}

unsigned UsableCpuCount() {
    return UsableCpus().cpus;
}

}  // namespace mosaikon
