/*
 * Reads a desktop entry's text line by line and keeps the six known keys of the "[Desktop Entry]"
 * group after decoding their escapes. It also splits an Exec value into an argument vector. read
 * caps the file at maxFileBytes before handing the text to parse. command combines
 * isVisibleApplication with splitExec, so a caller gets arguments only for a visible application
 * whose Exec yields at least one word.
 */
#include "platform/DesktopEntry.h"

#include <fstream>

namespace veltrune {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The escapes of a string value: \s \n \t \r \\ (an unknown escape stays as written).
std::string unescapedValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end is copied as it is, so "a\" stays "a\".
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

} // namespace

std::optional<std::vector<std::string>> DesktopEntry::splitExec(std::string_view value) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool onlyFieldCode = false;
    bool quoted = false;
    // Closes the current word at whitespace or at the end. A word made only of a field code is
    // dropped, but an empty quoted word ("") is kept as an empty argument, because the quote
    // clears onlyFieldCode.
    const auto finish = [&] {
        if (inArgument && !onlyFieldCode) {
            arguments.push_back(current);
        }
        current.clear();
        inArgument = false;
        onlyFieldCode = false;
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < value.size() && std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos) {
                current += value[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            finish();
            continue;
        }
        if (c == '"') {
            quoted = true;
            inArgument = true;
            onlyFieldCode = false;
            continue;
        }
        // Field codes are recognized only outside quotes. Inside quotes the quoted branch above
        // takes a % literally.
        if (c == '%') {
            if (i + 1 == value.size()) {
                return std::nullopt;
            }
            const char code = value[++i];
            if (code == '%') {
                current += '%';
                inArgument = true;
                onlyFieldCode = false;
            } else if (std::string_view("fFuUdDnNickvm").find(code) != std::string_view::npos) {
                // Files, links and the like: none is ever passed. An argument made of a
                // field code alone disappears.
                if (!inArgument) {
                    // A code after text in the same word is simply dropped: "--file=%f" becomes
                    // "--file=". A code that opens a word, as in "%f" alone, marks the word for
                    // removal unless more text follows.
                    inArgument = true;
                    onlyFieldCode = true;
                }
            } else {
                // An unknown code such as "%z", or a trailing "%" as handled above, rejects the
                // whole Exec value rather than guessing at it.
                return std::nullopt;
            }
            continue;
        }
        current += c;
        inArgument = true;
        onlyFieldCode = false;
    }
    if (quoted) {
        return std::nullopt;
    }
    finish();
    return arguments;
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    // The keys read so far, in the order of the fields.
    enum Key { typeKey, nameKey, iconKey, execKey, pathKey, hiddenKey, keyCount };
    // The flags live across the whole text, so a key repeated in a second "[Desktop Entry]" group
    // also counts as a duplicate.
    bool seen[keyCount] = {};
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Lines are split on "\n" only. A CRLF line's trailing "\r" is removed by the trim.
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other header closes the group, and keys before the first header are skipped.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        // The key is trimmed, so "Name =x" counts. "Name[de]" matches no key and is ignored.
        const std::string_view key = trimmed(line.substr(0, equals));
        const Key which = key == "Type"     ? typeKey
                          : key == "Name"   ? nameKey
                          : key == "Icon"   ? iconKey
                          : key == "Exec"   ? execKey
                          : key == "Path"   ? pathKey
                          : key == "Hidden" ? hiddenKey
                                            : keyCount;
        if (which == keyCount) {
            continue;
        }
        if (seen[which]) {
            return std::nullopt;
        }
        seen[which] = true;
        // The value is trimmed before it is unescaped, so "Name=\sX" yields " X" with its leading
        // space kept.
        std::string value = unescapedValue(trimmed(line.substr(equals + 1)));
        switch (which) {
        case typeKey:
            entry.type = std::move(value);
            break;
        case nameKey:
            entry.name = std::move(value);
            break;
        case iconKey:
            entry.icon = std::move(value);
            break;
        case execKey:
            entry.exec = std::move(value);
            break;
        case pathKey:
            entry.path = std::move(value);
            break;
        case hiddenKey:
            // Only the exact text "true" hides the entry; "True" or "1" leaves it visible.
            entry.hidden = value == "true";
            break;
        case keyCount:
            break;
        }
    }
    // A group with none of the keys still yields an entry, with every field empty.
    if (!sawGroup) {
        return std::nullopt;
    }
    return entry;
}

std::optional<std::vector<std::string>> DesktopEntry::command() const {
    if (!isVisibleApplication()) {
        return std::nullopt;
    }
    auto arguments = splitExec(exec);
    // An Exec that is blank or made only of field codes (for example "%U") splits into no words
    // and is refused.
    if (!arguments || arguments->empty()) {
        return std::nullopt;
    }
    return arguments;
}

std::optional<DesktopEntry> DesktopEntry::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    // One byte beyond the limit is requested, so a file of exactly 65536 bytes is accepted while
    // one of 65537 bytes is detected and refused.
    text.resize(maxFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > maxFileBytes) {
        return std::nullopt;
    }
    text.resize(got);
    return parse(text);
}

} // namespace veltrune
