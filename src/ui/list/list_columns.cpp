#include "ui/list/list_columns.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTime>

#include "algo/algorithm_set.h"
#include "engine/file_entry.h"
#include "platform/file_info.h"
#include "ui/common/ui_text.h"

namespace velquist {

namespace {

// The user's short date and short time formats. The short time format of most locales leaves
// the seconds out, but a file's time stamp is shown to the second, so they are put back after
// the minutes.
struct TimeFormats {
    QLocale locale = QLocale::system();
    QString date = locale.dateFormat(QLocale::ShortFormat);
    QString time = WithSeconds(locale.timeFormat(QLocale::ShortFormat));

    static QString WithSeconds(QString format) {
        if (format.contains(QLatin1Char('s'))) return format;
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes < 0) return format;
        return format.insert(minutes + 2, QLatin1String(":ss"));
    }
};

const TimeFormats& Formats() {
    static const TimeFormats formats;
    return formats;
}

}  // namespace

QString ColumnHeading(uint32_t key) {
    switch (key) {
        case kKeyStatus: return QStringLiteral("!");
        case kKeyMessage:
            return QCoreApplication::translate("velquist", "エラー情報");
        case kKeyName: return QStringLiteral("File Name ");
        case kKeyFolder: return QStringLiteral("Path      ");
        case kKeySize: return QStringLiteral("Size  (bytes)");
        case kKeyTime: return QStringLiteral("Update  ");
        case kKeyProgress: return QStringLiteral("Progress  ");
        default: break;
    }
    const AlgorithmDescriptor* algorithm = FindAlgorithm(static_cast<AlgorithmId>(key));
    return algorithm != nullptr ? QString::fromLatin1(algorithm->name) : QString();
}

int FileListSlot(uint32_t key) {
    switch (key) {
        case kKeyStatus: return 0;
        case kKeyName: return 1;
        case kKeyFolder: return 2;
        case kKeySize: return 3;
        case kKeyTime: return 4;
        case kKeyProgress: return 5;
        default: break;
    }
    const int bit = key <= uint32_t(kAllAlgorithms) ? BitIndexOf(static_cast<AlgorithmId>(key)) : -1;
    return bit < 0 ? -1 : 6 + bit;
}

int ErrorListSlot(uint32_t key) {
    switch (key) {
        case kKeyStatus: return 0;
        case kKeyMessage: return 1;
        case kKeyName: return 2;
        case kKeyFolder: return 3;
        case kKeySize: return 4;
        case kKeyTime: return 5;
        case kKeyProgress: return -1;
        default: break;
    }
    return FileListSlot(key);
}

QString SizeText(uint64_t size) {
    return Grouped(size);
}

QString TimeText(const LocalTime& time) {
    const QDate date(time.year, time.month, time.day);
    // A stamp that could not be converted is all zeros: it has no date to show.
    if (!date.isValid()) return {};
    // A leap second has no QTime; it shows as the second before it.
    const QTime clock(time.hour, time.minute, time.second > 59 ? 59 : time.second);
    const TimeFormats& formats = Formats();
    return formats.locale.toString(date, formats.date) + QLatin1Char(' ') +
           formats.locale.toString(clock, formats.time);
}

QString ProgressText(const FileEntry& entry) {
    switch (entry.status.load(std::memory_order_relaxed)) {
        case EntryHashing: {
            // 32-bit arithmetic on purpose: a file that grew while being hashed shows more than
            // 100 %, as the progress itself is not capped.
            const uint32_t percent = static_cast<uint32_t>(entry.Progress() * 100) >> 16;
            return QString::number(percent) + QLatin1Char('%');
        }
        case EntryDone: return QStringLiteral("100%");
        default: return QStringLiteral("0%");
    }
}

QString DigestText(const FileEntry& entry, AlgorithmId id, bool lowerCase) {
    if (entry.status.load(std::memory_order_acquire) != EntryDone) return {};
    if (entry.digestLayout == nullptr || entry.digests == nullptr) return {};
    const int32_t offset = entry.digestLayout->OffsetOf(id);
    const int32_t size = entry.digestLayout->DigestBytes(id);
    if (offset < 0 || size <= 0) return {};
    char text[2 * 128 + 1];
    HexEncode(text, entry.digests + offset, static_cast<size_t>(size), lowerCase);
    return QString::fromLatin1(text, 2 * size);
}

}  // namespace velquist
