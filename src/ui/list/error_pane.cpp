#include "ui/list/error_pane.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QStyle>
#include <algorithm>

#include "engine/file_entry.h"
#include "engine/hash_engine.h"
#include "hashlist/verifier.h"
#include "platform/file_info.h"
#include "settings/app_settings.h"
#include "ui/common/translation.h"
#include "ui/list/list_columns.h"
#include "ui/list/status_icons.h"

namespace velquist {

namespace {

constexpr int32_t kWidthNeverSet = -100;
constexpr int kStatusColumnWidth = 24;
constexpr int kIconSize = 16;
constexpr int kMinimumColumnWidth = 8;
// The widest digits a date and a time show, whatever the user's format.
constexpr LocalTime kWidestTime{2000, 12, 0, 28, 20, 58, 58, 0};
// What a hash list offers for verification (IndexedEntryList::listFlags).
constexpr int32_t kListOffersSizes = 1;
constexpr int32_t kListOffersTimes = 2;

// The pane's table: Enter and Return do nothing here, so a floating pane never passes them on
// to a window that would take them for its default button. Typing does not jump to a matching
// row either: Qt's search would read every record's text, which stalls the window on a long
// list.
class ErrorListView final : public QTableView {
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString&) override {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

}  // namespace

// The verifier's records as rows. Nothing is copied: every cell reads its record when the view
// paints it, so a row always shows the record now at its place. The row count the view knows is
// moved only by Follow, which the frame calls after the engine's messages.
class ErrorListModel final : public QAbstractTableModel {
public:
    ErrorListModel(HashEngine& engine, AppSettings& settings, QObject* parent)
        : QAbstractTableModel(parent), engine(engine), settings(settings) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(keys.size());
    }

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetKeys(std::vector<uint32_t> newKeys) {
        beginResetModel();
        keys = std::move(newKeys);
        endResetModel();
    }
    const std::vector<uint32_t>& Keys() const { return keys; }

    // Sets the row count to n. Only rows at the end are announced as new; with repaint every
    // row is repainted too, since records in the middle were replaced or removed.
    void Follow(int n, bool repaint) {
        if (n > rows) {
            beginInsertRows({}, rows, n - 1);
            rows = n;
            endInsertRows();
        } else if (n < rows) {
            beginRemoveRows({}, n, rows - 1);
            rows = n;
            endRemoveRows();
        }
        if (repaint) RepaintRows();
    }
    void RepaintRows() {
        if (rows > 0 && !keys.empty()) {
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, int(keys.size()) - 1));
        }
    }
    int Rows() const { return rows; }

private:
    HashEngine& engine;
    AppSettings& settings;
    std::vector<uint32_t> keys;
    int rows = 0;
};

QVariant ErrorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.column()) >= keys.size()) return {};
    const uint32_t key = keys[size_t(index.column())];
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (key == kKeySize ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) {
        return {};
    }
    // A record removed since the last refresh leaves the row empty until the next one.
    VerifyRecord record;
    if (!engine.GetVerifier().RecordAt(index.row(), &record) || record.entry == nullptr) return {};
    const FileEntry& entry = *record.entry;

    if (key == kKeyStatus) {
        // The verdict, or the status while there is none; a pane row is never "paused".
        if (role != Qt::DecorationRole) return {};
        return StatusIcon(entry.DisplayStatus(true));
    }
    if (role == Qt::DecorationRole) return {};
    switch (key) {
        case kKeyMessage: {
            QString text = CoreText(record.message);
            if (record.reason != nullptr)
                text += QStringLiteral(": ") + CoreText(record.reason);
            return text;
        }
        case kKeyName: {
            const std::string_view name = entry.Name();
            return QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
        case kKeyFolder: {
            // Relative whatever "DisplayFullPath" says: a hash list's rows have no other folder.
            const std::string_view folder = entry.RelativeFolder();
            return QString::fromUtf8(folder.data(), qsizetype(folder.size()));
        }
        case kKeySize:
            return SizeText(entry.size.load(std::memory_order_relaxed));
        case kKeyTime:
            return TimeText(entry.time);
        default:
            return DigestText(entry, static_cast<AlgorithmId>(key),
                              settings.DisplaySmallLetter != 0);
    }
}

QVariant ErrorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= keys.size()) return {};
    const uint32_t key = keys[size_t(section)];
    if (role == Qt::DisplayRole) return ColumnHeading(key);
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (key == kKeySize ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

void CErrorPane::SetSearchedIn(const QString& where) {
    searchedLabel->setText(where.isEmpty() ? QString() : tr("リストのファイルを探した場所: %1").arg(where));
    searchedLabel->setToolTip(searchedLabel->text());
    searchedLabel->setVisible(!where.isEmpty());
}

QString CErrorPane::SearchedIn() const {
    return searchedLabel->isVisibleTo(this) ? searchedLabel->text() : QString();
}

CErrorPane::CErrorPane(HashEngine& engine, AppSettings& settings, QWidget* parent)
    : QDockWidget(tr("エラー情報"), parent), engine(engine), settings(settings) {
    // The main window keeps the pane's place across sessions by this name.
    setObjectName(QStringLiteral("errorPane"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);

    list = new ErrorListView(this);
    model = new ErrorListModel(engine, settings, list);
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    list->setIconSize(QSize(kIconSize, kIconSize));
    list->verticalHeader()->hide();
    // Row heights are fixed: measuring rows would read every record.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    list->horizontalHeader()->setStretchLastSection(false);
    // The style's minimum follows the font and would widen the image column past its width.
    list->horizontalHeader()->setMinimumSectionSize(kMinimumColumnWidth);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setSectionsClickable(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    searchedLabel = new QLabel(this);
    searchedLabel->setObjectName(QStringLiteral("searchedIn"));
    searchedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    searchedLabel->setContentsMargins(4, 2, 4, 2);
    searchedLabel->hide();
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchedLabel);
    layout->addWidget(list, 1);
    setWidget(body);

    ApplyListStyle();
    RebuildErrorColumns();
}

CErrorPane::~CErrorPane() = default;

QTableView* CErrorPane::List() const {
    return list;
}

const std::vector<uint32_t>& CErrorPane::ColumnKeys() const {
    return model->Keys();
}

void CErrorPane::ApplyListStyle() {
    list->setShowGrid(settings.LV_GridLines != 0);
    QFont font(QString::fromStdString(settings.LV_FontName));
    if (settings.LV_FontPoint > 0) font.setPointSizeF(settings.LV_FontPoint / 10.0);
    list->setFont(font);
    list->horizontalHeader()->setFont(font);
    FitHeightsToFont();
    list->viewport()->update();
}

void CErrorPane::FitHeightsToFont() {
    const QFontMetrics metrics(list->font());
    // A larger list font gives a taller header.
    list->horizontalHeader()->setFixedHeight(metrics.height() + 4);
    list->verticalHeader()->setDefaultSectionSize(std::max(metrics.height(), kIconSize) + 2);
}

void CErrorPane::RebuildErrorColumns() {
    auto& widths = settings.ColumnWidth2;
    if (widths[0] == kWidthNeverSet) {
        widths[0] = kStatusColumnWidth;
        // The stock width cuts every message and most time stamps short.
        widths[1] = std::max(widths[1], TextFit(QString::fromUtf8(kSizeDiffersMessage)));
        widths[5] = std::max(widths[5], TextFit(TimeText(kWidestTime)));
    }

    // The columns follow what the hash list holds, not what is chosen for hashing.
    std::vector<uint32_t> keys = {kKeyStatus, kKeyMessage, kKeyName, kKeyFolder};
    const int32_t flags = engine.ReferenceList().listFlags;
    if ((flags & kListOffersSizes) != 0) keys.push_back(kKeySize);
    if ((flags & kListOffersTimes) != 0) keys.push_back(kKeyTime);
    const AlgorithmMask mask = engine.HashListAlgorithms();
    for (int bit = 0; bit < kAlgorithmCount; ++bit) {
        if ((mask & (1 << bit)) != 0) keys.push_back(uint32_t(1) << bit);
    }
    model->SetKeys(std::move(keys));
    for (int column = 0; column < model->columnCount(); ++column) {
        const int slot = ErrorListSlot(model->Keys()[size_t(column)]);
        list->setColumnWidth(column, std::max(0, widths[size_t(slot)]));
    }
}

int CErrorPane::TextFit(const QString& text) const {
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return QFontMetrics(list->font()).horizontalAdvance(text) + 2 * margin + 4;
}

void CErrorPane::SaveErrorColumnWidths() {
    const std::vector<uint32_t>& keys = model->Keys();
    for (size_t column = 0; column < keys.size(); ++column) {
        const int slot = ErrorListSlot(keys[column]);
        if (slot >= 0) settings.ColumnWidth2[size_t(slot)] = list->columnWidth(int(column));
    }
}

void CErrorPane::RefreshErrorRows() {
    Verifier& verifier = engine.GetVerifier();
    // The flags are taken before the count is read: a record the hashing thread adds in between
    // is then both in the count and announced again by the next refresh, never lost.
    const bool changed = verifier.changed.exchange(false);
    const int32_t added = verifier.added.exchange(0);
    const int n = std::max(0, verifier.RecordCount());
    if (!changed && added == 0 && n == model->Rows()) return;
    // Exactly one new record repaints only its row; anything else repaints them all.
    model->Follow(n, changed || added != 1 || n != model->Rows() + 1);
}

void CErrorPane::RepaintAll() {
    model->RepaintRows();
    list->viewport()->update();
}

}  // namespace velquist
