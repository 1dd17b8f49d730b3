#include "ui/list/file_list_ctrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <mutex>

#include "algo/algorithm_id.h"
#include "algo/algorithm_set.h"
#include "engine/file_entry.h"
#include "engine/hash_engine.h"
#include "platform/file_info.h"
#include "settings/app_settings.h"
#include "ui/list/file_list_model.h"
#include "ui/list/list_columns.h"

namespace velquist {

namespace {

constexpr int kRemoveSelectedCommand = 2034;
// The first slot holds this until the list was ever sized.
constexpr int kWidthNeverSet = -100;
constexpr int kStatusColumnWidth = 24;
constexpr int kIconSize = 16;

// Draws every cell's text on one baseline, the list font's. The style lays a line out by the
// tallest font in it, so a cell whose Japanese or Korean falls back to a CJK font sat lower than
// its neighbours, and an elided cell, drawn another way, differently again.
class BaselineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        if (text.isEmpty()) return;

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        item.text = text;
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget)
                               .adjusted(margin, 0, -margin, 0);
        const QFontMetrics metrics(item.font);
        const QString shown = metrics.elidedText(text, item.textElideMode, area.width());
        const int x = (item.displayAlignment & Qt::AlignRight) != 0
                          ? area.right() + 1 - metrics.horizontalAdvance(shown)
                          : area.left();
        const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
        const QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) == 0
                                               ? QPalette::Disabled
                                           : (item.state & QStyle::State_Active) == 0
                                               ? QPalette::Inactive
                                               : QPalette::Normal;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(group, (item.state & QStyle::State_Selected) != 0
                                                      ? QPalette::HighlightedText
                                                      : QPalette::Text));
        painter->setClipRect(area);
        painter->drawText(QPoint(x, baseline), shown);
        painter->restore();
    }
};

}  // namespace

CFileListCtrl::CFileListCtrl(HashEngine& engine, AppSettings& settings, QWidget* parent)
    : QTableView(parent),
      engine(engine),
      settings(settings),
      model(new FileListModel(engine.WorkList(), settings, this)) {
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(new BaselineDelegate(this));
    setIconSize(QSize(kIconSize, kIconSize));
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    // Users look for the arrow to see what the rows are ordered by.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);

    connect(header, &QHeaderView::sectionClicked, this, &CFileListCtrl::SortByColumn);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        Q_EMIT ContextMenuRequested(viewport()->mapToGlobal(position));
    });
    // Anything but growth lays the whole list out again.
    const auto wholeLayout = [this] { grownFrom = -1; };
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, wholeLayout);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, wholeLayout);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, wholeLayout);
    FitHeightsToFont();
}

CFileListCtrl::~CFileListCtrl() = default;

FileListModel* CFileListCtrl::Model() const {
    return model;
}

void CFileListCtrl::InitialUpdate() {
    ApplyListStyle();
    RebuildColumns();
}

void CFileListCtrl::ApplyListStyle() {
    setShowGrid(settings.LV_GridLines != 0);
    QFont font(QString::fromStdString(settings.LV_FontName));
    if (settings.LV_FontPoint > 0) font.setPointSizeF(settings.LV_FontPoint / 10.0);
    setFont(font);
    horizontalHeader()->setFont(font);
    FitHeightsToFont();
    viewport()->update();
}

void CFileListCtrl::FitHeightsToFont() {
    const QFontMetrics metrics(font());
    // A larger list font gives a taller header.
    horizontalHeader()->setFixedHeight(metrics.height() + 4);
    verticalHeader()->setDefaultSectionSize(std::max(metrics.height(), kIconSize) + 2);
}

int CFileListCtrl::DigestColumnFit(int bit) const {
    const int digits = 2 * kAlgorithms[size_t(bit)].digestSize;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return QFontMetrics(font()).horizontalAdvance(QString(digits, QLatin1Char('D'))) + 2 * margin + 4;
}

int CFileListCtrl::TimeColumnFit() const {
    // The widest digits of a date and a time; the format is the user's.
    LocalTime widest;
    widest.year = 2000;
    widest.month = 12;
    widest.day = 28;
    widest.hour = 20;
    widest.minute = 58;
    widest.second = 58;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int text = QFontMetrics(font()).horizontalAdvance(TimeText(widest));
    return text + 2 * margin + 4;
}

void CFileListCtrl::RebuildColumns() {
    grownFrom = -1;
    auto& widths = settings.ColumnWidth;
    const bool neverSized = widths[0] == kWidthNeverSet;
    if (neverSized) {
        widths[0] = kStatusColumnWidth;
        // The time column's default cuts most time stamps short, and the digest columns' the
        // longer digests.
        widths[4] = std::max(widths[4], TimeColumnFit());
        for (int bit = 0; bit < kAlgorithmCount; ++bit) {
            const int slot = FileListSlot(uint32_t(1) << bit);
            if (slot >= 0) widths[size_t(slot)] = std::max(widths[size_t(slot)], DigestColumnFit(bit));
        }
    }

    std::vector<uint32_t> keys = {kKeyStatus, kKeyName, kKeyFolder, kKeySize, kKeyTime,
                                  kKeyProgress};
    const AlgorithmMask mask = settings.AlgorithmMaskFromSettings();
    for (int bit = 0; bit < kAlgorithmCount; ++bit) {
        if ((mask & (1 << bit)) != 0) keys.push_back(uint32_t(1) << bit);
    }
    model->SetColumnKeys(keys);
    for (int column = 0; column < model->columnCount(); ++column) {
        const int slot = FileListSlot(model->KeyAt(column));
        setColumnWidth(column, std::max(0, widths[size_t(slot)]));
    }
    ShowSortIndicator();
}

void CFileListCtrl::ShowSortIndicator() {
    const IndexedEntryList& list = engine.WorkList();
    const uint32_t key = list.GetSortKey();
    int sorted = -1;
    for (int column = 0; key != 0 && column < model->columnCount(); ++column) {
        if (SortKeyOfColumn(column) == key) sorted = column;
    }
    horizontalHeader()->setSortIndicator(
        sorted, list.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CFileListCtrl::SaveColumnWidths() {
    for (int column = 0; column < model->columnCount(); ++column) {
        const int slot = FileListSlot(model->KeyAt(column));
        if (slot >= 0) settings.ColumnWidth[size_t(slot)] = columnWidth(column);
    }
}

void CFileListCtrl::RefreshItemCount() {
    const int count = engine.WorkList().Count();
    const int previous = model->rowCount();
    if (count > previous) {
        if (grownFrom < 0) grownFrom = previous;
        model->SetItemCount(count);
    } else {
        model->SetItemCount(count);
        viewport()->update();
    }
}

void CFileListCtrl::doItemsLayout() {
    if (grownFrom < 0) {
        QTableView::doItemsLayout();
        return;
    }
    // Rows were only appended: the rows above them look as they did, so only the new rows that
    // fall into the window are painted (the scroll bar follows the new length).
    const int from = grownFrom;
    grownFrom = -1;
    updateGeometries();
    if (from >= model->rowCount()) return;
    const int top = std::max(0, rowViewportPosition(from));
    if (top < viewport()->height()) {
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
    }
}

void CFileListCtrl::keyboardSearch(const QString&) {}

void CFileListCtrl::paintEvent(QPaintEvent* event) {
    std::lock_guard guard(engine.WorkList().lock);
    QTableView::paintEvent(event);
}

void CFileListCtrl::RepaintAll() {
    viewport()->update();
}

std::vector<int> CFileListCtrl::RowsOf(std::span<const FileEntry* const> entries) const {
    std::vector<int> rows;
    rows.reserve(entries.size());
    std::lock_guard guard(engine.WorkList().lock);
    for (const FileEntry* entry : entries) {
        if (entry != nullptr) rows.push_back(entry->index);
    }
    return rows;
}

void CFileListCtrl::RedrawEntryRows(std::span<const FileEntry* const> entries) {
    const int count = model->rowCount();
    const QRect visible = viewport()->rect();
    for (const int row : RowsOf(entries)) {
        if (row < 0 || row >= count) continue;
        const QRect bounds(0, rowViewportPosition(row), visible.width(), rowHeight(row));
        if (bounds.intersects(visible)) viewport()->update(bounds);
    }
}

void CFileListCtrl::InvalidateProgressCells(std::span<const FileEntry* const> entries) {
    const int column = model->ColumnOf(kKeyProgress);
    if (column < 0) return;
    const int count = model->rowCount();
    const QRect visible = viewport()->rect();
    for (const int row : RowsOf(entries)) {
        if (row < 0 || row >= count) continue;
        const QRect cell = visualRect(model->index(row, column));
        if (cell.intersects(visible)) viewport()->update(cell);
    }
}

std::vector<int32_t> CFileListCtrl::GetSelectedIndices(bool ascending) const {
    std::vector<int32_t> indices;
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr) return indices;
    for (const QItemSelectionRange& range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) indices.push_back(row);
    }
    std::sort(indices.begin(), indices.end());
    // Ranges of one selection may overlap after toggling clicks.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (!ascending) std::reverse(indices.begin(), indices.end());
    return indices;
}

int32_t CFileListCtrl::GetFirstSelected() const {
    int32_t first = -1;
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr) return first;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (first < 0 || range.top() < first) first = range.top();
    }
    return first;
}

void CFileListCtrl::SelectAll() {
    selectAll();
}

void CFileListCtrl::DeselectAll() {
    clearSelection();
    selectionModel()->clearCurrentIndex();
}

void CFileListCtrl::SetRunState(RunState state) {
    if (state == model->GetRunState()) return;
    model->SetRunState(state);
    // The rows being hashed change between the play and the pause image.
    viewport()->update();
}

RunState CFileListCtrl::GetRunState() const {
    return model->GetRunState();
}

void CFileListCtrl::SetCompareView(bool on) {
    if (on == model->CompareView()) return;
    model->SetCompareView(on);
    viewport()->update();
}

bool CFileListCtrl::CompareView() const {
    return model->CompareView();
}

uint32_t CFileListCtrl::SortKeyOfColumn(int column) const {
    const uint32_t key = model->KeyAt(column);
    if (key == kKeyFolder) return settings.DisplayFullPath != 0 ? SortByPath : SortByFolder;
    return key;
}

void CFileListCtrl::SortByColumn(int column) {
    if (model->rowCount() < 2) return;
    const uint32_t key = SortKeyOfColumn(column);
    if (key == 0) return;
    const IndexedEntryList& list = engine.WorkList();
    const bool ascending = key != list.GetSortKey() || !list.SortAscending();
    engine.SortByColumnKey(key, ascending);
    ShowSortIndicator();
}

void CFileListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT CommandRequested(kRemoveSelectedCommand);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace velquist
