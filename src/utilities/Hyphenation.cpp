/*
 * Adds soft hyphens (U+00AD) to text at the breaks a libhyphen dictionary allows for a locale.
 * Dictionaries turns the locale into a restricted file name and tries a prepared binary form in
 * each prepared directory before the library's own pattern file. It caches each outcome, failures
 * included, behind one mutex. writePrepared saves a loaded dictionary in the prepared form, and
 * loadPrepared rebuilds the library's structures from it in arrays it owns, without calling the
 * library's pattern loader. Hyphenating splits the text into runs of letters, lets the library
 * mark each lower-cased word, and copies the original bytes back with a soft hyphen before each
 * marked code point.
 */
#include "utilities/Hyphenation.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "utilities/BKFLocalizationProvider.hpp"
#include "utilities/Utf8.hpp"

namespace hyphenation {

namespace {

// Written first by writePrepared and compared first by loadPrepared; a file that does not start
// with these eight bytes is refused before any parsing.
constexpr char kMagic[8] = {'Q', 'L', 'M', 'H', 'Y', 'P', 'H', '2'};
constexpr const char* kSystemPatternDirectory = "/usr/share/hyphen";
constexpr int kMaxWordBytes = 100;  // the hyphenation library's own limit

// ---- The prepared form ----------------------------------------------------
// After the 8-byte mark, one record per level of the dictionary (the
// library chains a second level for compound words), each followed by one
// byte that says whether another level follows. A level's states come after
// their count and the counts of their transitions and string bytes, so the
// reader allocates once. Numbers are little-endian; a string is its length
// plus one (0 for none) and its bytes.

class Writer {
public:
    // The writer never reports errors itself; writePrepared checks the stream's state once at the
    // end.
    explicit Writer(std::ostream& out) : out_(out) {}
    void byte(int value) { out_.put(static_cast<char>(static_cast<std::uint8_t>(value))); }
    // Numbers go out low byte first through their unsigned bits, so negatives survive. For
    // example, 258 is written as 02 01 00 00 and -1 as FF FF FF FF.
    void number(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<int>((bits >> shift) & 0xFF));
    }
    void bytes(const char* data, std::size_t size) { out_.write(data, static_cast<std::streamsize>(size)); }
    // A null text is written as 0 and a real one as its length plus one, without its NUL. "ab"
    // becomes 3 followed by 'a' 'b', and the empty string becomes 1 with no bytes, so it stays
    // distinct from null.
    void string(const char* text) {
        if (!text) return number(0);
        const auto size = std::strlen(text);
        number(static_cast<std::int32_t>(size + 1));
        bytes(text, size);
    }

private:
    std::ostream& out_;
};

// Every read is bounds-checked. The first failure makes every later read fail too, returning zero
// or null, so callers can read a batch and check failed() once.
class Reader {
public:
    Reader(const char* data, std::size_t size) : data_(data), size_(size) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return at_ == size_; }
    std::size_t remaining() const { return size_ - at_; }
    std::uint8_t byte() {
        if (at_ >= size_) return fail<std::uint8_t>();
        return static_cast<std::uint8_t>(data_[at_++]);
    }
    std::int32_t number() {
        // The four bytes are checked together first, so a number is never half read.
        if (size_ - at_ < 4) return fail<std::int32_t>();
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) bits |= static_cast<std::uint32_t>(byte()) << shift;
        return static_cast<std::int32_t>(bits);
    }
    const char* bytes(std::size_t size) {
        // A pointer into the mapped bytes, not a copy; it is valid only while those bytes are.
        if (size_ - at_ < size) return fail<const char*>();
        const char* start = data_ + at_;
        at_ += size;
        return start;
    }
    /// Copies the string with its terminating NUL to `pool` at `used`, which
    /// moves on; the copy, or null for none (or when the pool of `capacity`
    /// bytes is too small).
    char* string(char* pool, std::size_t capacity, std::size_t& used) {
        const std::int32_t sizePlusOne = number();
        if (sizePlusOne <= 0) {
            if (sizePlusOne < 0) fail<int>();
            return nullptr;
        }
        const auto size = static_cast<std::size_t>(sizePlusOne);
        const char* text = bytes(size - 1);
        // used never exceeds capacity, so the subtraction cannot wrap. A string that would overrun
        // the pool fails the whole read instead of being cut short.
        if (!text || capacity - used < size) return fail<char*>();
        char* copy = pool + used;
        std::memcpy(copy, text, size - 1);
        // The file holds no NUL, so one is added, making each string take its length plus one in
        // the pool. This is why the string-byte count from writePrepared matches exactly.
        copy[size - 1] = '\0';
        used += size;
        return copy;
    }
private:
    template <typename T>
    T fail() {
        failed_ = true;
        // Jumping to the end makes remaining() zero and atEnd() true, so every later bounds check
        // fails as well.
        at_ = size_;
        return T{};
    }
    const char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// One level of a prepared dictionary: the library's structures, pointing
// into arrays this level owns. The arrays are filled as they are read, so
// they are not zeroed first.
struct PreparedLevel {
    // Value-initialised so the fields readLevel does not set start as zero or null.
    HyphenDict dict{};
    std::unique_ptr<HyphenState[]> states;
    std::unique_ptr<HyphenTrans[]> transitions;
    std::unique_ptr<char[]> strings;
    std::vector<char> nohyphen;
};

struct Prepared {
    // Each level sits behind its own pointer so its address stays fixed while the vector grows.
    // nextlevel in the previous level points at it.
    std::vector<std::unique_ptr<PreparedLevel>> levels;
};

// The read order must match writePrepared field for field. Any mismatch or out-of-range value
// makes the level, and so the whole file, fail.
bool readLevel(Reader& in, PreparedLevel& level) {
    HyphenDict& dict = level.dict;
    dict.lhmin = static_cast<char>(in.byte());
    dict.rhmin = static_cast<char>(in.byte());
    dict.clhmin = static_cast<char>(in.byte());
    dict.crhmin = static_cast<char>(in.byte());
    dict.nohyphenl = in.number();
    const std::int32_t nohyphenSize = in.number();
    if (nohyphenSize < 0 || dict.nohyphenl < 0) return false;
    if (nohyphenSize > 0) {
        const char* text = in.bytes(static_cast<std::size_t>(nohyphenSize));
        if (!text) return false;
        level.nohyphen.assign(text, text + nohyphenSize);
        // The library walks nohyphenl + 1 NUL-terminated entries.
        std::int32_t terminators = 0;
        for (char c : level.nohyphen) terminators += c == '\0';
        // The list must end in NUL and contain at least nohyphenl + 1 terminators, so the
        // library's walk cannot run past the copied bytes.
        if (level.nohyphen.back() != '\0' || terminators < dict.nohyphenl + 1) return false;
    } else if (dict.nohyphenl != 0) {
        return false;
    }
    const char* cset = in.bytes(MAX_NAME);
    if (!cset) return false;
    std::memcpy(dict.cset, cset, MAX_NAME);
    // The charset name is forced to end in NUL whatever the file holds.
    dict.cset[MAX_NAME - 1] = '\0';
    dict.utf8 = in.number();
    const std::int32_t stateCount = in.number();
    const std::int32_t transitionCount = in.number();
    const std::int32_t stringBytes = in.number();
    // Each state takes at least 18 bytes of the file and each transition 5,
    // and the strings are there too: counts beyond what is left are a broken
    // file, never a huge allocation.
    if (in.failed() || stateCount <= 0 || transitionCount < 0 || stringBytes < 0) return false;
    const auto left = static_cast<std::int64_t>(in.remaining());
    // 18 is the fixed size of one state record: two 4-byte string lengths, two single bytes and
    // two 4-byte numbers. 5 is one transition's byte plus its target state. With 1,000 bytes left,
    // 60 states already need 1,080 and are refused before anything is allocated.
    if (18 * static_cast<std::int64_t>(stateCount) + 5 * static_cast<std::int64_t>(transitionCount) > left ||
        stringBytes > left)
        return false;

    level.states.reset(new HyphenState[static_cast<std::size_t>(stateCount)]);
    level.transitions.reset(new HyphenTrans[static_cast<std::size_t>(transitionCount)]);
    level.strings.reset(new char[static_cast<std::size_t>(stringBytes)]);
    std::size_t transitionsUsed = 0;
    std::size_t stringsUsed = 0;
    for (std::int32_t i = 0; i < stateCount; ++i) {
        HyphenState& state = level.states[static_cast<std::size_t>(i)];
        // Both strings of every state are copied into the one pool of stringBytes bytes, filled
        // front to back.
        state.match = in.string(level.strings.get(), static_cast<std::size_t>(stringBytes), stringsUsed);
        state.repl = in.string(level.strings.get(), static_cast<std::size_t>(stringBytes), stringsUsed);
        state.replindex = static_cast<signed char>(in.byte());
        state.replcut = static_cast<signed char>(in.byte());
        state.fallback_state = in.number();
        state.num_trans = in.number();
        // fallback_state may be -1 for none or any existing state. A state's transitions must fit
        // within those not yet handed out.
        if (in.failed() || state.fallback_state < -1 || state.fallback_state >= stateCount || state.num_trans < 0 ||
            static_cast<std::size_t>(state.num_trans) > static_cast<std::size_t>(transitionCount) - transitionsUsed)
            return false;
        // States take consecutive slices of the one transition array, in file order.
        state.trans = state.num_trans == 0 ? nullptr : level.transitions.get() + transitionsUsed;
        for (std::int32_t t = 0; t < state.num_trans; ++t) {
            HyphenTrans& transition = level.transitions[transitionsUsed++];
            transition.ch = static_cast<char>(in.byte());
            transition.new_state = in.number();
            if (in.failed() || transition.new_state < 0 || transition.new_state >= stateCount) return false;
        }
    }
    // The counts in the header must be used exactly, neither more nor less, or the file is treated
    // as broken.
    if (transitionsUsed != static_cast<std::size_t>(transitionCount) ||
        stringsUsed != static_cast<std::size_t>(stringBytes))
        return false;
    dict.num_states = stateCount;
    dict.states = level.states.get();
    dict.nohyphen = level.nohyphen.empty() ? nullptr : level.nohyphen.data();
    // loadPrepared links the levels once each has read correctly.
    dict.nextlevel = nullptr;
    return true;
}

// Lower-cases the word in the dictionary's encoding and marks the code
// points before which the dictionary allows a break.
void markWord(HyphenDict& dict, const std::vector<UChar32>& points, std::size_t start, std::size_t end,
              std::vector<bool>& hyphenBefore) {
    // pointOfByte maps each byte of the lower-cased word back to the code point it came from. This
    // lets a break found between bytes be placed between code points.
    std::string word;
    std::vector<std::size_t> pointOfByte;
    for (std::size_t i = start; i < end; ++i) {
        const UChar32 lower = u_tolower(points[i]);
        if (dict.utf8) {
            appendUtf8(word, lower);
        } else {
            // One code point outside Latin-1 leaves the whole word without breaks.
            if (lower > 0xFF) return;  // not in the dictionary's Latin-1 alphabet
            word += static_cast<char>(lower);
        }
        pointOfByte.resize(word.size(), i);
    }
    const int size = static_cast<int>(word.size());
    // Words under two bytes have no place to break, and longer ones than the limit are left alone.
    if (size < 2 || size > kMaxWordBytes) return;
    // The library writes one digit per byte of the word into this buffer, which has spare room
    // past the word's end.
    std::vector<char> hyphens(word.size() + 5, '0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed =
        hnj_hyphen_hyphenate3(&dict, word.data(), size, hyphens.data(), nullptr, &rep, &pos, &cut, 2, 2, 2, 2);
    // The library may hand back arrays for non-standard replacements. They are freed here and
    // never used, so words needing such a replacement get only the plain marks.
    if (rep) {
        for (int i = 0; i < size; ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    if (failed) return;
    for (int i = 0; i + 1 < size; ++i) {
        // An odd digit marks a break after byte i.
        if (!(hyphens[static_cast<std::size_t>(i)] & 1)) continue;
        const std::size_t after = pointOfByte[static_cast<std::size_t>(i)] + 1;
        // The break is kept only when byte i ends its code point, which is when the next byte
        // belongs to the following code point. A mark inside a two-byte letter such as ä is
        // dropped.
        if (after < end && pointOfByte[static_cast<std::size_t>(i) + 1] == after) hyphenBefore[after] = true;
    }
}

// Only the marks come from the lower-cased word. The output copies the original bytes, so case and
// any ill-formed bytes stay as they were. For example, a mark after "kin" in "Kinder" gives "Kin",
// U+00AD, "der".
std::string insertSoftHyphens(const std::string& text, HyphenDict& dict) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    // Code points with their byte offsets.
    std::vector<UChar32> points;
    std::vector<int32_t> offsets;
    for (int32_t i = 0; i < length;) {
        offsets.push_back(i);
        UChar32 c;
        // Ill-formed UTF-8 yields a negative code point, and the loop below treats it as a
        // non-letter, so it splits words.
        U8_NEXT(bytes, i, length, c);
        points.push_back(c);
    }
    // The closing offset lets the last code point's byte length be taken as offsets[i + 1] -
    // offsets[i].
    offsets.push_back(length);
    std::vector<bool> hyphenBefore(points.size(), false);

    // Each maximal run of alphabetic code points is one word, so digits, punctuation and spaces
    // split words.
    for (std::size_t start = 0; start < points.size();) {
        if (points[start] < 0 || !u_isalpha(points[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < points.size() && points[end] >= 0 && u_isalpha(points[end])) ++end;
        markWord(dict, points, start, end, hyphenBefore);
        start = end;
    }

    std::string out;
    // The 16 extra bytes leave room for a few two-byte soft hyphens before the string has to grow.
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (hyphenBefore[i]) out += "\u00AD";
        out.append(text, static_cast<std::size_t>(offsets[i]), static_cast<std::size_t>(offsets[i + 1] - offsets[i]));
    }
    return out;
}

}  // namespace

// A missing path or a directory is refused before the library is asked to open it.
Dictionary loadPatternFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    HyphenDict* dict = hnj_hyphen_load(file.c_str());
    if (!dict) return nullptr;
    // The handle frees the library's dictionary with the library's own function when the last
    // owner lets go.
    return Dictionary(dict, hnj_hyphen_free);
}

bool writePrepared(const _HyphenDict& dictionary, std::ostream& out) {
    Writer write(out);
    write.bytes(kMagic, sizeof kMagic);
    // Every chained level is written in order, each followed by a byte saying whether another
    // comes.
    for (const HyphenDict* level = &dictionary; level; level = level->nextlevel) {
        write.byte(level->lhmin);
        write.byte(level->rhmin);
        write.byte(level->clhmin);
        write.byte(level->crhmin);
        write.number(level->nohyphenl);
        // nohyphenl + 1 entries, each ending in NUL.
        std::size_t nohyphenSize = 0;
        if (level->nohyphen)
            for (int entry = 0; entry <= level->nohyphenl; ++entry)
                nohyphenSize += std::strlen(level->nohyphen + nohyphenSize) + 1;
        write.number(static_cast<std::int32_t>(nohyphenSize));
        if (nohyphenSize) write.bytes(level->nohyphen, nohyphenSize);
        write.bytes(level->cset, MAX_NAME);
        write.number(level->utf8);
        write.number(level->num_states);
        // Totals for all states come before any state, so loadPrepared can allocate each array
        // once and check the totals against what is left in the file.
        std::int64_t transitions = 0, stringBytes = 0;
        for (int i = 0; i < level->num_states; ++i) {
            const HyphenState& state = level->states[i];
            transitions += state.num_trans;
            if (state.match) stringBytes += static_cast<std::int64_t>(std::strlen(state.match)) + 1;
            if (state.repl) stringBytes += static_cast<std::int64_t>(std::strlen(state.repl)) + 1;
        }
        write.number(static_cast<std::int32_t>(transitions));
        write.number(static_cast<std::int32_t>(stringBytes));
        for (int i = 0; i < level->num_states; ++i) {
            const HyphenState& state = level->states[i];
            write.string(state.match);
            write.string(state.repl);
            write.byte(state.replindex);
            write.byte(state.replcut);
            write.number(state.fallback_state);
            write.number(state.num_trans);
            for (int t = 0; t < state.num_trans; ++t) {
                write.byte(state.trans[t].ch);
                write.number(state.trans[t].new_state);
            }
        }
        write.byte(level->nextlevel ? 1 : 0);
    }
    // Output errors are reported only through the stream's state at the end.
    return static_cast<bool>(out);
}

namespace {

// A prepared file's bytes, mapped read-only for as long as it is read: the
// bytes come from the page cache and leave with the mapping, where a copy
// on the heap would leave a block of the file's size behind.
class FileBytes {
public:
    // A file that cannot be opened, is not a regular file, is empty or cannot be mapped leaves
    // data() null.
    explicit FileBytes(const std::filesystem::path& file) {
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            const auto size = static_cast<std::size_t>(status.st_size);
            void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (mapped != MAP_FAILED) {
                data_ = static_cast<const char*>(mapped);
                size_ = size;
            }
        }
        ::close(descriptor);
    }
    ~FileBytes() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

// readLevel copies every byte it keeps into the level's own arrays. The mapping can therefore go
// when this function returns while the dictionary lives on.
Dictionary loadPrepared(const std::filesystem::path& file) {
    const FileBytes bytes(file);
    const std::size_t size = bytes.size();
    if (!bytes.data() || size < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return nullptr;
    Reader in(bytes.data(), size);
    // Skips the mark that was just compared.
    in.bytes(sizeof kMagic);
    auto prepared = std::make_shared<Prepared>();
    for (bool more = true; more;) {
        auto level = std::make_unique<PreparedLevel>();
        if (!readLevel(in, *level)) return nullptr;
        // The new level's address does not move when its pointer is pushed, so linking before the
        // move is sound.
        if (!prepared->levels.empty()) prepared->levels.back()->dict.nextlevel = &level->dict;
        prepared->levels.push_back(std::move(level));
        const std::uint8_t next = in.byte();
        // The level separator may only be 0 or 1.
        if (in.failed() || next > 1) return nullptr;
        more = next == 1;
    }
    // Bytes left after the last level mean the file is not what writePrepared wrote, so it is
    // refused.
    if (!in.atEnd()) return nullptr;
    HyphenDict* first = &prepared->levels.front()->dict;
    // The handle points at the first level and keeps the object owning every level alive.
    return Dictionary(std::move(prepared), first);
}

// Hyphens become underscores, so "de-DE" gives "de_DE". A name with any other character, or one
// that is empty or starts with an underscore, gives "": "es-419" has digits and "../x" has dots
// and a slash. The result can be joined into a file name without reaching outside the directory.
std::string dictionaryName(const std::string& locale) {
    std::string name = locale;
    for (char& c : name)
        if (c == '-') c = '_';
    // Only plain locale names make a file name.
    if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_") != std::string::npos ||
        name.empty() || name.front() == '_')
        return "";
    return name;
}

Dictionaries::Dictionaries(std::vector<std::filesystem::path> preparedDirectories,
                           std::filesystem::path patternDirectory)
    : preparedDirectories_(std::move(preparedDirectories)), patternDirectory_(std::move(patternDirectory)) {}

// Text whose locale has no dictionary comes back unchanged and is not cached.
std::string Dictionaries::hyphenate(const std::string& text, const std::string& locale) {
    // The library is not documented as thread-safe, so every use holds the lock.
    std::lock_guard lock(mutex_);
    HyphenDict* dict = dictionary(locale);
    if (!dict) return text;
    // The chat shows the same messages again whenever it comes back; a
    // dictionary never changes once loaded, so their results are kept.
    auto key = std::make_pair(locale, text);
    // The key holds the locale as given, not the derived name, so "de-DE" and "de_DE" are cached
    // apart.
    if (const auto known = recent_.find(key); known != recent_.end()) return known->second;
    std::string result = insertSoftHyphens(text, *dict);
    // When the cache holds kRecentTexts results it is emptied completely before the new one goes
    // in, which keeps its size bounded without tracking age.
    if (recent_.size() >= kRecentTexts) recent_.clear();
    recent_.emplace(std::move(key), result);
    return result;
}

// Loads and caches without hyphenating anything, so a later hyphenate finds the dictionary ready.
void Dictionaries::load(const std::string& locale) {
    std::lock_guard lock(mutex_);
    dictionary(locale);
}

// A copy taken under the lock: the names that loaded, in the order they first did.
std::vector<std::string> Dictionaries::loads() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

// Callers hold mutex_. Every outcome is stored under the derived name, including "" and failed
// lookups as an empty handle, so a missing dictionary is searched for only once.
HyphenDict* Dictionaries::dictionary(const std::string& locale) {
    const std::string name = dictionaryName(locale);
    auto found = loaded_.find(name);
    if (found != loaded_.end()) return found->second.get();
    Dictionary dict;
    if (!name.empty()) {
        // "de_DE", then "de".
        std::vector<std::string> candidates{name};
        if (const auto underscore = name.find('_'); underscore != std::string::npos)
            candidates.push_back(name.substr(0, underscore));
        for (const auto& candidate : candidates) {
            // For each candidate, every prepared directory is tried in order, and only then the
            // pattern file. "de_DE" tries each hyph_de_DE.qhd, then hyph_de_DE.dic, then
            // hyph_de.qhd, then hyph_de.dic.
            for (const auto& directory : preparedDirectories_) {
                dict = loadPrepared(directory / ("hyph_" + candidate + ".qhd"));
                if (dict) break;
            }
            if (!dict) dict = loadPatternFile(patternDirectory_ / ("hyph_" + candidate + ".dic"));
            if (dict) break;
        }
        // The derived name is recorded even when only its shorter fallback loaded.
        if (dict) loads_.push_back(name);
    }
    return loaded_.emplace(name, std::move(dict)).first->second.get();
}

Dictionaries& Dictionaries::shared() {
    // Heap-allocated and never deleted, so it outlives static destruction and the reference held
    // by preloadForCurrentLocale's task stays valid.
    static Dictionaries* instance =
        new Dictionaries({platform::Files::resourceDirectory() / "hyphenation"}, kSystemPatternDirectory);
    return *instance;
}

void preloadForCurrentLocale(Dictionaries& dictionaries) {
    auto provider = BKFLocalizationProvider::shared();
    // With no localisation provider or an empty locale, nothing is loaded in advance and the first
    // hyphenate call loads on demand.
    if (!provider) return;
    std::string locale = provider->locale();
    if (locale.empty()) return;
    // The task holds `dictionaries` by reference and its own copy of the locale, so the caller's
    // object must outlive the task. The load takes the same lock as hyphenate, so the two never
    // run at the same time.
    platform::globalQueue(platform::QualityOfService::Utility).async(
        [&dictionaries, locale = std::move(locale)] { dictionaries.load(locale); });
}

}  // namespace hyphenation
