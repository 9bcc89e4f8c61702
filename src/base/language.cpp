// Choosing the language and looking texts up in the catalogue compiled in from po/*.po.
#include "base/language.hpp"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <span>

#include "base/catalogue.hpp"
// Generated at build time from po/*.po: CATALOGUES, one per language.
#include "lq_catalogues.inc"

#ifdef _WIN32
#include <windows.h>

#include "base/utf16.hpp"
#endif

namespace base {

namespace {

using catalogue::Catalogue;

// Chosen once at start, before any other thread; nullptr is Polish.
const Catalogue* chosen = nullptr;

// The generated table ends in a guard entry.
std::span<const Catalogue> catalogues() {
    return std::span(catalogue::CATALOGUES).first(std::size(catalogue::CATALOGUES) - 1);
}

const Catalogue* find_catalogue(std::string_view code) {
    for (const Catalogue& c : catalogues()) {
        if (c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

bool has_catalogue(std::string_view code) {
    return code == SOURCE_LANGUAGE || find_catalogue(code) != nullptr;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_c_locale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

// What one name asks for: "pt_BR.UTF-8@euro" and "pt-BR" ask for pt_BR, then pt.
struct Asked {
    bool any = false;  // a real language, catalogue or not
    std::string_view code;
};

Asked ask(std::string_view name) {
    // C and POSIX name the program's own texts, as they name gettext's msgids.
    if (is_c_locale(name)) {
        return {false, SOURCE_LANGUAGE};
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty()) {
        return {};
    }
    std::string full(name);
    std::replace(full.begin(), full.end(), '-', '_');
    // As the catalogues are named: pt_BR.
    const std::size_t cut = std::min(full.find('_'), full.size());
    const auto region = full.begin() + static_cast<std::ptrdiff_t>(cut);
    std::transform(full.begin(), region, full.begin(), lower);
    std::transform(region, full.end(), region, upper);
    for (const std::string_view code :
         {std::string_view(full), std::string_view(full).substr(0, cut)}) {
        if (code == SOURCE_LANGUAGE) {
            return {true, SOURCE_LANGUAGE};
        }
        if (const Catalogue* c = find_catalogue(code)) {
            return {true, c->code};
        }
    }
    return {true, {}};
}

// The form of a count in Polish: 0 for 1, 1 for 2–4 (not 12–14), 2 for the rest.
std::size_t polish_form(std::uint64_t n) {
    if (n == 1) {
        return 0;
    }
    const std::uint64_t tens = n % 100;
    return n % 10 >= 2 && n % 10 <= 4 && (tens < 12 || tens > 14) ? 1 : 2;
}

}  // namespace

std::string_view choose_language(const LanguageSources& sources) {
    bool real_language_asked = false;
    const auto try_name = [&](std::string_view name) -> std::string_view {
        const Asked asked = ask(name);
        real_language_asked = real_language_asked || asked.any;
        return asked.code;
    };
    for (const auto* explicit_choice : {&sources.option, &sources.lumenquill_lang}) {
        if (*explicit_choice) {
            if (const std::string_view code = try_name(**explicit_choice); !code.empty()) {
                return code;
            }
        }
    }
    // The locale of messages is the first of these set and not empty.
    std::string_view locale;
    for (const auto* variable : {&sources.lc_all, &sources.lc_messages, &sources.lang}) {
        if (*variable && !(*variable)->empty()) {
            locale = **variable;
            break;
        }
    }
    // As in gettext, LANGUAGE counts only where the locale is a real one.
    if (sources.language && !locale.empty() && !is_c_locale(locale)) {
        std::string_view list = *sources.language;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            if (const std::string_view code = try_name(list.substr(0, colon)); !code.empty()) {
                return code;
            }
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    if (const std::string_view code = try_name(locale); !code.empty()) {
        return code;
    }
    for (const std::string& name : sources.ui_languages) {
        if (const std::string_view code = try_name(name); !code.empty()) {
            return code;
        }
    }
    return real_language_asked && has_catalogue("en") ? std::string_view("en") : SOURCE_LANGUAGE;
}

std::optional<std::string> lang_option(std::string_view arg) {
    constexpr std::string_view PREFIX = "--lang=";
    if (!arg.starts_with(PREFIX)) {
        return std::nullopt;
    }
    return std::string(arg.substr(PREFIX.size()));
}

LanguageSources language_sources(std::optional<std::string> option) {
    LanguageSources s;
    s.option = std::move(option);
    const auto variable = [](const char* name) -> std::optional<std::string> {
        // Read once at start, before any thread that could change the environment.
        const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    s.lumenquill_lang = variable("LUMENQUILL_LANG");
#ifdef _WIN32
    // Declared here: MinGW's headers show it only for a newer _WIN32_WINNT than the build's.
    using GetLanguages = BOOL(WINAPI*)(DWORD, PULONG, PZZWSTR, PULONG);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto get = kernel == nullptr
                         ? nullptr
                         : reinterpret_cast<GetLanguages>(reinterpret_cast<void*>(
                               GetProcAddress(kernel, "GetUserPreferredUILanguages")));
    constexpr DWORD MUI_LANGUAGE_NAME_FLAG = 0x8;
    ULONG count = 0;
    ULONG size = 0;
    if (get != nullptr && get(MUI_LANGUAGE_NAME_FLAG, &count, nullptr, &size) != FALSE &&
        size > 0) {
        std::wstring names(size, L'\0');
        if (get(MUI_LANGUAGE_NAME_FLAG, &count, names.data(), &size) != FALSE) {
            for (const wchar_t* p = names.c_str(); *p != L'\0'; p += std::wcslen(p) + 1) {
                s.ui_languages.push_back(utf8_of(p));
            }
        }
    }
#else
    s.language = variable("LANGUAGE");
    s.lc_all = variable("LC_ALL");
    s.lc_messages = variable("LC_MESSAGES");
    s.lang = variable("LANG");
#endif
    return s;
}

void use_language(std::string_view code) {
    chosen = find_catalogue(code);
}

std::string_view current_language() {
    return chosen != nullptr ? chosen->code : SOURCE_LANGUAGE;
}

std::string_view tr(std::string_view polish) {
    if (chosen == nullptr) {
        return polish;
    }
    const auto messages = chosen->messages;
    const auto it = std::lower_bound(
        messages.begin(), messages.end(), polish,
        [](const catalogue::Message& m, std::string_view key) { return m.key < key; });
    return it != messages.end() && it->key == polish ? std::string_view(it->text) : polish;
}

const char* tr(const char* polish) {
    // A key found gives its translation, which is NUL-terminated; otherwise the key itself.
    const std::string_view found = tr(std::string_view(polish));
    return found.data();
}

const char* trn(std::uint64_t n, const char* one, const char* few, const char* many) {
    if (chosen != nullptr) {
        for (const catalogue::Plural& p : chosen->plurals) {
            if (p.one == one && p.many == many) {
                return chosen->forms[p.first + chosen->form_of(n)];
            }
        }
    }
    const char* const polish[] = {one, few, many};
    return polish[polish_form(n)];
}

std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        out.append(text.substr(at, open - at));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto value = std::find_if(values.begin(), values.end(),
                                        [name](const auto& v) { return v.first == name; });
        out.append(value != values.end() ? value->second : text.substr(open, close - open + 1));
        at = close + 1;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

}  // namespace base
