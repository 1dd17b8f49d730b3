#include "app/message_text.h"

#include <atomic>
#include <cstdlib>

namespace velquist {

namespace {

struct MessageForms {
    std::string_view original;
    std::string_view english;
};

// Every message the core, the program without a window and the windows' core-fed texts show.
// The original is the text byte for byte as the code writes it.
constexpr MessageForms kMessages[] = {
    // Hashing and writing lists.
    {"ファイルOpenエラー", "Cannot open the file"},
    {"ファイルReadエラー", "Cannot read the file"},
    {"ファイルRead中に変更されました", "The file changed while it was read"},
    {"上記のファイルをOpenできませんでした", "Could not open the file above"},
    {"上記のファイルをRead中にエラーが発生しました", "Error while reading the file above"},
    {"上記のファイルはRead中に変更されました", "The file above changed while it was read"},
    {"上記のファイルをWrite中にエラーが発生しました", "Error while writing the file above"},
    {"ハッシュを取得すべきファイル数が0個でした", "There were no files to hash"},
    {"出力できるハッシュがありません", "There are no hashes to write"},
    {"ファイル一覧に追加できません", "Cannot add to the file list"},
    {"ハッシュリストをクリップボードにコピーできませんでした",
     "Could not copy the hash list to the clipboard"},
    {"OpenClipboard() に失敗", "Cannot open the clipboard"},
    {"EmptyClipboard() に失敗", "Cannot empty the clipboard"},
    {"GlobalAlloc() に失敗", "Cannot allocate memory for the clipboard"},
    {"SetClipboardData() に失敗", "Cannot put the text on the clipboard"},
    // Verification.
    {"ハッシュが取得できませんでした", "The hash could not be computed"},
    {"HashListに存在しません", "Not in the hash list"},
    {"ファイルが実在しません", "The file does not exist"},
    {"ファイルサイズが違います", "The size differs"},
    {"ハッシュが違います", "The hash differs"},
    {"取得されていないハッシュがあるので完全一致するか不明です",
     "Some hashes were not computed, so a full match is uncertain"},
    {"タイムスタンプが違います", "The time stamp differs"},
    {"サイズとタイムスタンプが同じなので破損の可能性があります",
     "The size and time stamp are unchanged: possible corruption"},
    {"HashListに同じ名前で内容の異なる行が複数あるので一致するか不明です",
     "The hash list has differing lines for this name, so a match is uncertain"},
    {"計算できない方式で作られたリストかもしれないので一致するか不明です",
     "The list may have been made with an algorithm not computed here, so a match is uncertain"},
    {"リストそのものです", "This is the hash list itself"},
    // Results of the program without a window.
    {"処理が正常に完了しました", "Completed successfully"},
    {"正しく変換できました", "Converted successfully"},
    {"変換できませんでした", "Could not convert"},
    {"ハッシュリストが読み込めませんでした", "Could not read the hash list"},
    // Units of the progress line.
    {"파일", "files"},
    {"바이트", "bytes"},
};

// Lines that begin with a label and go on with a value.
constexpr MessageForms kLabels[] = {
    {"エラー番号 : ", "Error number: "},
    {"破損の可能性 : ", "Possible corruption (size and time stamp unchanged): "},
};

std::atomic<bool> english{false};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string SaidLine(std::string_view line) {
    for (const MessageForms& message : kMessages) {
        if (line == message.original) return std::string(message.english);
    }
    for (const MessageForms& label : kLabels) {
        if (StartsWith(line, label.original)) {
            return std::string(label.english) + std::string(line.substr(label.original.size()));
        }
    }
    return std::string(line);
}

// A language code such as "ja", alone or with a region, encoding or modifier ("ja_JP.UTF-8").
bool IsLanguageName(std::string_view name, std::string_view code) {
    if (name.size() < code.size()) return false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != code[i]) return false;
    }
    if (name.size() == code.size()) return true;
    const char next = name[code.size()];
    return next == '_' || next == '-' || next == '.' || next == '@';
}

bool IsOriginalLanguageName(std::string_view name) {
    return IsLanguageName(name, "ja") || IsLanguageName(name, "ko");
}

}  // namespace

LanguageSetting ParseLanguageSetting(std::string_view value) {
    if (value.empty()) return LanguageSetting::FromLocale;
    if (IsLanguageName(value, "en")) return LanguageSetting::English;
    if (IsOriginalLanguageName(value) || (value.size() == 4 && IsLanguageName(value, "orig"))) {
        return LanguageSetting::Original;
    }
    return LanguageSetting::Unknown;
}

bool ChoosesEnglish(std::string_view languageSetting, bool localeIsOriginal,
                    std::string* warning) {
    switch (ParseLanguageSetting(languageSetting)) {
        case LanguageSetting::English:
            return true;
        case LanguageSetting::Original:
            return false;
        case LanguageSetting::Unknown:
            if (warning != nullptr) {
                *warning = "velquist: warning: the setting Language=" +
                           std::string(languageSetting) +
                           " is none of en, ja, ko and orig; the language follows the locale\n";
            }
            break;
        case LanguageSetting::FromLocale:
            break;
    }
    return !localeIsOriginal;
}

bool LocaleIsOriginal() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return IsOriginalLanguageName(value);
    }
    return false;
}

void SetEnglishMessages(bool chosen) {
    english.store(chosen, std::memory_order_relaxed);
}

bool EnglishMessages() {
    return english.load(std::memory_order_relaxed);
}

std::string Said(std::string_view text) {
    if (!EnglishMessages()) return std::string(text);
    std::string result;
    result.reserve(text.size());
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        result += SaidLine(text.substr(start, end - start));
        if (end == std::string_view::npos) break;
        result += '\n';
        start = end + 1;
    }
    return result;
}

}  // namespace velquist
