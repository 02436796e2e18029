/*
 * Looks up the program's texts in gettext catalogs compiled into the program. Catalogs() builds
 * one Catalog per embedded .mo image on first use. SetLanguage stores the chosen catalog in the
 * atomic current, which Tr, TrC and TrN read through Lookup. A Catalog finds an English key by
 * binary search and, for plural texts, picks the form by evaluating its header's Plural-Forms rule
 * with Parser. Whenever no catalog or no entry answers, the English text is returned; FormatText
 * then fills %s placeholders.
 */
#include "platform/Language.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/Catalogs.h"

namespace qmv {

namespace detail {

namespace {

// The Plural-Forms expression, a C expression in n, by recursive descent.
struct Parser {
    // The rule is held by reference and must outlive the parser; at is the index of the next
    // unread character, n the count the rule is evaluated for.
    const std::string& s;
    size_t at;
    uint64_t n;
    // Matches token exactly at at, with no whitespace skipping: PluralRule strips blanks before
    // the rule gets here.
    bool Eat(const char* token) {
        const size_t length = std::strlen(token);
        if (s.compare(at, length, token) != 0)
            return false;
        // "<" must not take the first half of "<=", "!" of "!=".
        if (length == 1 && at + 1 < s.size() && s[at + 1] == '=' && std::strchr("<>!=", token[0]))
            return false;
        at += length;
        return true;
    }
    // Right-associative, so a?b:c?d:e nests to the right; both branches are parsed and evaluated
    // whatever c is, so an error in the unused branch still throws.
    uint64_t Conditional() {
        const uint64_t c = Or();
        if (!Eat("?"))
            return c;
        const uint64_t a = Conditional();
        if (!Eat(":"))
            throw std::logic_error("a plural rule lacks its ':'");
        const uint64_t b = Conditional();
        return c ? a : b;
    }
    // The right operand is always parsed, since that moves the cursor past it; the result is
    // normalised to 0 or 1.
    uint64_t Or() {
        uint64_t v = And();
        while (Eat("||"))
            v = (And() || v) ? 1 : 0;
        return v;
    }
    uint64_t And() {
        uint64_t v = Equality();
        while (Eat("&&"))
            v = (Equality() && v) ? 1 : 0;
        return v;
    }
    // Left-associative; each comparison yields 0 or 1 from its bool.
    uint64_t Equality() {
        uint64_t v = Relation();
        for (;;) {
            if (Eat("=="))
                v = v == Relation();
            else if (Eat("!="))
                v = v != Relation();
            else
                return v;
        }
    }
    uint64_t Relation() {
        uint64_t v = Sum();
        for (;;) {
            if (Eat("<="))
                v = v <= Sum();
            else if (Eat(">="))
                v = v >= Sum();
            else if (Eat("<"))
                v = v < Sum();
            else if (Eat(">"))
                v = v > Sum();
            else
                return v;
        }
    }
    // Unsigned arithmetic wraps modulo 2^64, so 0-1 gives 2^64-1 rather than a negative number.
    uint64_t Sum() {
        uint64_t v = Product();
        for (;;) {
            if (Eat("+"))
                v += Product();
            else if (Eat("-"))
                v -= Product();
            else
                return v;
        }
    }
    uint64_t Product() {
        uint64_t v = Unary();
        for (;;) {
            if (Eat("*")) {
                v *= Unary();
            } else if (Eat("/") || Eat("%")) {
                // Which of "/" and "%" was just eaten is read back from the character before the
                // cursor.
                const bool divide = s[at - 1] == '/';
                const uint64_t d = Unary();
                if (d == 0)
                    throw std::logic_error("a plural rule divides by 0");
                v = divide ? v / d : v % d;
            } else {
                return v;
            }
        }
    }
    // The tightest-binding level: negation, a parenthesised expression, n or a decimal literal;
    // anything else, an empty rule included, throws with the whole rule.
    uint64_t Unary() {
        if (Eat("!"))
            return !Unary();
        if (Eat("(")) {
            const uint64_t v = Conditional();
            if (!Eat(")"))
                throw std::logic_error("a plural rule lacks its ')'");
            return v;
        }
        if (Eat("n"))
            return n;
        if (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            uint64_t v = 0;
            while (at < s.size() && s[at] >= '0' && s[at] <= '9')
                v = v * 10 + uint64_t(s[at++] - '0');
            return v;
        }
        throw std::logic_error("a plural rule cannot be read: " + s);
    }
};

} // namespace

// Parses and evaluates in one pass. Example: rule n==1?0:1 with n=5 gives 5==1 as 0, so the ':'
// branch returns 1. Characters left over after a complete expression also throw.
unsigned PluralForm(const std::string& rule, uint64_t n) {
    Parser parser{rule, 0, n};
    const uint64_t form = parser.Conditional();
    if (parser.at != rule.size())
        throw std::logic_error("a plural rule cannot be read: " + rule);
    return unsigned(form);
}

} // namespace detail

namespace {

// A compiled catalog, read where it lies: a .mo file's header gives the
// number of texts and two tables of (length, offset) pairs, the English
// sorted as strcmp orders them; a text with plural forms holds them one
// after another, each ended by a 0 byte.
class Catalog {
public:
    // 28 bytes cover the seven 32-bit header words of a .mo file. The byte-swapped magic means the
    // file has the other byte order, so Word swaps every later read.
    Catalog(const char* code, const unsigned char* bytes, size_t size) : code_(code), bytes_(bytes), size_(size) {
        if (size < 28)
            throw std::logic_error(std::string("the catalog of ") + code + " is too short");
        const uint32_t magic = Word(0);
        swapped_ = magic == 0xde120495u;
        if (!swapped_ && magic != 0x950412deu)
            throw std::logic_error(std::string("the catalog of ") + code + " is not a compiled catalog");
        count_ = Word(8);
        originals_ = Word(12);
        translations_ = Word(16);
        // Both tables of count_ 8-byte entries must fit inside the image; dividing rather than
        // multiplying count_ by 8 keeps the test from overflowing.
        if (originals_ > size || translations_ > size || count_ > (size - std::max(originals_, translations_)) / 8)
            throw std::logic_error(std::string("the catalog of ") + code + " is damaged");
        // Must come last: Header calls Find, which needs the table fields set, and while plural_
        // is still empty the header is read as form 0.
        plural_ = PluralRule(Header("Plural-Forms:"));
    }

    const char* code() const { return code_; }

    // The translation of key (context, 0x04 and text, where there is a
    // context), or nullptr.
    const char* Find(const std::string& key, uint64_t n, bool plural) const {
        // The originals are sorted as strcmp orders them, so strcmp steers the search; the
        // header's empty key sorts first.
        uint32_t low = 0, high = count_;
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            const int order = std::strcmp(key.c_str(), Text(originals_, middle));
            if (order == 0)
                return Form(middle, plural ? Evaluate(n) : 0);
            if (order < 0)
                high = middle;
            else
                low = middle + 1;
        }
        return nullptr;
    }

    // Without a rule, the two-form default: 1 gives form 0 and every other count form 1.
    unsigned Evaluate(uint64_t n) const { return plural_.empty() ? (n == 1 ? 0 : 1) : unsigned(Plural(n)); }

private:
    uint32_t Word(size_t at) const {
        uint32_t w;
        std::memcpy(&w, bytes_ + at, 4);
        // memcpy reads the word without an alignment requirement; the swap reverses the four
        // bytes.
        return swapped_ ? (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24) : w;
    }
    const char* Text(uint32_t table, uint32_t index) const {
        const uint32_t length = Word(table + 8 * index), offset = Word(table + 8 * index + 4);
        // Requires offset+length to lie inside the image, so the 0 byte after the text can be
        // read; otherwise the catalog counts as damaged.
        if (offset >= size_ || length >= size_ - offset)
            throw std::logic_error(std::string("the catalog of ") + code_ + " is damaged");
        return reinterpret_cast<const char*>(bytes_ + offset);
    }
    const char* Form(uint32_t index, unsigned form) const {
        const uint32_t length = Word(translations_ + 8 * index);
        const char* text = Text(translations_, index);
        const char* end = text + length;
        // Walks the 0-separated forms; at <= end reaches the last form. Example: "Datei\0Dateien"
        // (length 13) with form 1 skips "Datei" and returns "Dateien". An empty form, or an index
        // past the last, gives nullptr, so the caller falls back to English.
        for (const char* at = text; at <= end; at += std::strlen(at) + 1)
            if (form-- == 0)
                return *at ? at : nullptr;
        return nullptr;
    }
    // A line of the catalog's header (the translation of ""), after name.
    std::string Header(const char* name) const {
        // A catalog's header is the translation of the empty original.
        const char* header = Find("", 0, false);
        if (!header)
            return {};
        const char* at = std::strstr(header, name);
        if (!at)
            return {};
        at += std::strlen(name);
        return std::string(at, std::strcspn(at, "\n"));
    }
    // Example: "nplurals=2; plural=(n != 1);" gives "(n!=1)". "nplurals=" does not contain
    // "plural=", so the search lands on the rule itself.
    static std::string PluralRule(const std::string& forms) {
        const size_t at = forms.find("plural=");
        if (at == std::string::npos)
            return {};
        std::string rule = forms.substr(at + 7);
        rule.erase(std::remove_if(rule.begin(), rule.end(), [](char c) { return c == ' ' || c == '\t'; }), rule.end());
        if (!rule.empty() && rule.back() == ';')
            rule.pop_back();
        return rule;
    }

    uint64_t Plural(uint64_t n) const { return detail::PluralForm(plural_, n); }

    const char* code_;
    const unsigned char* bytes_;
    size_t size_;
    bool swapped_ = false;
    uint32_t count_ = 0, originals_ = 0, translations_ = 0;
    std::string plural_;
};

const std::vector<Catalog>& Catalogs() {
    // Built once, on first call; the vector never changes afterwards, so pointers from CatalogOf
    // stay valid. The embedded list ends at an entry with a null code.
    static const std::vector<Catalog> catalogs = [] {
        std::vector<Catalog> all;
        for (const detail::CompiledCatalog* c = detail::kCompiledCatalogs; c->code; ++c)
            all.emplace_back(c->code, c->bytes, c->size);
        return all;
    }();
    return catalogs;
}

const Catalog* CatalogOf(const std::string& code) {
    for (const Catalog& catalog : Catalogs())
        if (code == catalog.code())
            return &catalog;
    return nullptr;
}

// Null for English.
std::atomic<const Catalog*> current{nullptr};

// An empty text is never looked up, so the catalog header is not returned for it. A context is
// joined to the text with 0x04, as the catalog keys store it. The English fallback uses the
// English rule: one for n=1, many otherwise.
const char* Lookup(const char* context, const char* text, const char* many, uint64_t n) {
    const Catalog* catalog = current.load();
    const char* found = nullptr;
    if (catalog && *text) {
        std::string key = context ? std::string(context) + '\x04' + text : std::string(text);
        found = catalog->Find(key, n, many != nullptr);
    }
    if (found)
        return found;
    return many && n != 1 ? many : text;
}

} // namespace

const char* Tr(const char* text) { return Lookup(nullptr, text, nullptr, 0); }

const char* TrC(const char* context, const char* text) { return Lookup(context, text, nullptr, 0); }

const char* TrN(const char* one, const char* many, uint64_t n) { return Lookup(nullptr, one, many, n); }

std::string CurrentLanguage() {
    const Catalog* catalog = current.load();
    return catalog ? catalog->code() : "en";
}

std::vector<std::string> AvailableLanguages() {
    std::vector<std::string> codes{"en"};
    for (const Catalog& catalog : Catalogs())
        codes.push_back(catalog.code());
    return codes;
}

std::string ChooseLanguage(const std::vector<std::string>& preferences) {
    const std::vector<std::string> available = AvailableLanguages();
    for (const std::string& preference : preferences) {
        // Example: "de_AT.UTF-8" is cut to "de" and "C.UTF-8" to "c"; letters are lowered in ASCII
        // only.
        std::string code = preference.substr(0, preference.find_first_of("_-.@"));
        std::transform(code.begin(), code.end(), code.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (code == "c" || code == "posix")
            return "en";
        // Preferences are tried in order and the first available wins, "en" included, so a later
        // preference never overrides an earlier English one.
        if (std::find(available.begin(), available.end(), code) != available.end())
            return code;
    }
    return "en";
}

std::string SetLanguage(const std::vector<std::string>& preferences) {
    const std::string chosen = ChooseLanguage(preferences);
    // "en" has no catalog, so CatalogOf gives nullptr and texts stay English.
    current = CatalogOf(chosen);
    return chosen;
}

std::vector<std::string> LanguagesFromEnvironment(const char* (*getenv)(const char*)) {
    auto value = [&](const char* name) -> std::string {
        const char* v = getenv(name);
        return v ? v : "";
    };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (locale = value(name); !locale.empty())
            break;
    std::vector<std::string> preferences;
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        const std::string list = value("LANGUAGE");
        // Splits LANGUAGE on ':' and drops empty pieces: "fr::de" gives fr and de. An empty value
        // runs once and adds nothing.
        for (size_t at = 0; at <= list.size();) {
            const size_t end = std::min(list.find(':', at), list.size());
            if (end > at)
                preferences.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    if (!locale.empty())
        preferences.push_back(locale);
    return preferences;
}

std::string LanguageName(const std::string& code) {
    const Catalog* catalog = CatalogOf(code);
    const char* const context = "language name";
    // TRANSLATORS: the name of the language of this catalog, in that language ("Deutsch").
    const char* const english = NC_("language name", "English");
    // Reads the named catalog directly, not the current one, so each language's name appears in
    // that language.
    const char* name = catalog ? catalog->Find(std::string(context) + '\x04' + english, 0, false) : nullptr;
    return name ? name : code == "en" ? "English" : code;
}

unsigned PluralIndex(const std::string& code, uint64_t n) {
    const Catalog* catalog = CatalogOf(code);
    // Without a catalog (English or an unknown code), the two-form default of Catalog::Evaluate.
    return catalog ? catalog->Evaluate(n) : (n == 1 ? 0 : 1);
}

namespace detail {

std::string FormatText(std::string_view pattern, const std::vector<std::string>& args) {
    std::string text;
    size_t next = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != '%') {
            text += pattern[at];
            continue;
        }
        if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
            text += '%';
            ++at;
            continue;
        }
        // next advances for every placeholder, positional ones too, so in "%2$s %s" the plain %s
        // takes the second argument.
        size_t index = next++;
        size_t end = at + 1;
        // Only one digit, 1 to 9, is taken as a position. Example: "%2$s of %1$s" with a and b
        // gives "b of a". Arguments left unused are not reported.
        if (end + 2 < pattern.size() && pattern[end] >= '1' && pattern[end] <= '9' && pattern[end + 1] == '$') {
            index = size_t(pattern[end] - '1');
            end += 2;
        }
        if (end >= pattern.size() || pattern[end] != 's' || index >= args.size())
            throw std::logic_error("a text's format does not fit its arguments: " + std::string(pattern));
        text += args[index];
        at = end;
    }
    return text;
}

} // namespace detail

} // namespace qmv
