#include "ui/common/file_transfer_mime.h"

#include <QMimeData>

#include "ui/common/ui_text.h"

namespace velquist {

namespace {

const QString kGnomeFormat = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCutFormat = QStringLiteral("application/x-kde-cutselection");

// Older GNOME file managers put only their own format on the clipboard, without a URI list.
QList<QUrl> GnomeCopiedUrls(const QMimeData* data) {
    QList<QUrl> urls;
    const QList<QByteArray> lines = data->data(kGnomeFormat).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {  // line 0 says "copy" or "cut"
        const QByteArray line = lines[i].trimmed();
        if (!line.isEmpty()) urls << QUrl::fromEncoded(line);
    }
    return urls;
}

}  // namespace

QMimeData* NewFileTransferData(const QStringList& paths, bool cut) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(kGnomeFormat, gnome);
    data->setData(kKdeCutFormat, cut ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

OfferedFiles FilesOffered(const QMimeData* data) {
    OfferedFiles files;
    if (data == nullptr) return files;
    QList<QUrl> urls = data->urls();
    if (urls.isEmpty() && data->hasFormat(kGnomeFormat)) urls = GnomeCopiedUrls(data);
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            files.paths << WithFolderSlash(url.toLocalFile());
        } else if (url.isValid() && !url.isEmpty()) {
            files.remote << url;
        }
    }
    return files;
}

}  // namespace velquist
