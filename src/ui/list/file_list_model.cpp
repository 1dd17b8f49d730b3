#include "ui/list/file_list_model.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "engine/file_entry.h"
#include "engine/indexed_entry_list.h"
#include "platform/error.h"
#include "settings/app_settings.h"
#include "ui/common/translation.h"
#include "ui/common/ui_text.h"
#include "ui/list/list_columns.h"
#include "ui/list/status_icons.h"

namespace velquist {

namespace {

QString FromUtf8View(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

FileListModel::FileListModel(IndexedEntryList& list, const AppSettings& settings, QObject* parent)
    : QAbstractTableModel(parent), list(list), settings(settings) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : itemCount;
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnKeys.size());
}

uint32_t FileListModel::KeyAt(int column) const {
    if (column < 0 || size_t(column) >= columnKeys.size()) return 0;
    return columnKeys[size_t(column)];
}

int FileListModel::ColumnOf(uint32_t key) const {
    for (size_t column = 0; column < columnKeys.size(); ++column) {
        if (columnKeys[column] == key) return static_cast<int>(column);
    }
    return -1;
}

int FileListModel::StatusImageAt(int row) const {
    const FileEntry* entry = list.EntryAt(row);
    if (entry == nullptr) return -1;
    const int32_t image = entry->DisplayStatus(compareView);
    if (image == EntryHashing && runState == RunState::Paused) return kPauseImage;
    return image;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // The view asks for many roles per cell while painting; only two of them read the entry.
    const uint32_t key = KeyAt(index.column());
    switch (role) {
        case Qt::TextAlignmentRole:
            if (key == kKeySize || key == kKeyProgress) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::DecorationRole: {
            if (key != kKeyStatus) return {};
            const int image = StatusImageAt(index.row());
            if (image < 0) return {};
            return StatusIcon(image);
        }
        case Qt::DisplayRole: break;
        default: return {};
    }
    if (key == kKeyStatus) return {};

    // The hashing thread writes the time stamp and the failure text under the lock.
    std::lock_guard guard(list.lock);
    const FileEntry* entry = list.EntryAt(index.row());
    if (entry == nullptr) return QString();
    switch (key) {
        case kKeyName: return FromUtf8View(entry->Name());
        case kKeyFolder:
            return FromUtf8View(settings.DisplayFullPath != 0 ? entry->Folder()
                                                              : entry->RelativeFolder());
        case kKeySize: return SizeText(entry->size.load(std::memory_order_relaxed));
        case kKeyTime: return TimeText(entry->time);
        case kKeyProgress: return ProgressText(*entry);
        default: break;
    }
    // A digest column.
    if (entry->status.load(std::memory_order_acquire) == EntryFailed) {
        // What failed, and why in words ("Permission denied"), not only that it failed.
        const uint32_t error = entry->lastError.load(std::memory_order_relaxed);
        // The program's own numbers are told by the text itself.
        if (error == 0 || error >= uint32_t(kErrorChangedWhileRead)) {
            return CoreText(entry->errorText);
        }
        return CoreText(entry->errorText) + QStringLiteral(": ") +
               FromUtf8(SystemErrorText(int(error)));
    }
    return DigestText(*entry, static_cast<AlgorithmId>(key), settings.DisplaySmallLetter != 0);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    const uint32_t key = KeyAt(section);
    switch (role) {
        case Qt::DisplayRole: return ColumnHeading(key);
        case Qt::TextAlignmentRole:
            if (key == kKeySize || key == kKeyProgress) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
    }
}

void FileListModel::SetColumnKeys(std::vector<uint32_t> keys) {
    beginResetModel();
    columnKeys = std::move(keys);
    endResetModel();
}

int FileListModel::SetItemCount(int count) {
    const int previous = itemCount;
    if (count > itemCount) {
        beginInsertRows(QModelIndex(), itemCount, count - 1);
        itemCount = count;
        endInsertRows();
    } else if (count < itemCount) {
        beginRemoveRows(QModelIndex(), count, itemCount - 1);
        itemCount = count;
        endRemoveRows();
    }
    return previous;
}

}  // namespace velquist
