#include "guide_dlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

CGuideDlg::CGuideDlg(QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser) {
    setWindowTitle(QStringLiteral("Orvane User Guide"));
    // Pictures and the link to the algorithm note resolve beside the guide in the resources.
    m_browser->setSearchPaths({QStringLiteral(":/docs")});
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(QUrl(QStringLiteral("qrc:/docs/guide.md")),
                         QTextDocument::MarkdownResource);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* back = buttons->addButton(QStringLiteral("&Back"), QDialogButtonBox::ActionRole);
    back->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addWidget(buttons);
    resize(820, 700);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &CGuideDlg::FitPictures);
    m_browser->viewport()->installEventFilter(this);
    FitPictures();
}

bool CGuideDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_browser->viewport() && event->type() == QEvent::Resize)
        FitPictures();
    return QDialog::eventFilter(watched, event);
}

QImage CGuideDlg::PictureOf(const QUrl& url) const {
    // Before the first layout the document holds no picture yet: it is read as the browser
    // would read it.
    QVariant resource = m_browser->document()->resource(QTextDocument::ImageResource, url);
    if (!resource.isValid())
        resource = m_browser->loadResource(QTextDocument::ImageResource, url);
    if (resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return QImage::fromData(resource.toByteArray());
}

void CGuideDlg::FitPictures() {
    // A picture wider than the page is drawn at the page's width (never larger than itself),
    // so that nothing needs sideways scrolling.
    QTextDocument* document = m_browser->document();
    // The room is counted as if the vertical scroll bar were shown: pictures fitted while it
    // is hidden would otherwise be too wide once the text grows long enough to need it.
    QScrollBar* scrollBar = m_browser->verticalScrollBar();
    const int scrollBarWidth = scrollBar->isVisible() ? 0 : scrollBar->sizeHint().width();
    const qreal room = std::max<qreal>(100.0, m_browser->viewport()->width() - scrollBarWidth -
                                                  2.0 * document->documentMargin() - 4.0);
    struct Fit {
        int position, length;
        QTextImageFormat format;
    };
    std::vector<Fit> fits;  // applied after the walk: a new format may merge fragments
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (!image.isValid())
                continue;
            const QImage picture = PictureOf(QUrl(image.name()));
            if (picture.isNull())
                continue;
            const qreal width = std::min<qreal>(picture.width(), room);
            if (qFuzzyCompare(image.width(), width))
                continue;
            image.setWidth(width);
            image.setHeight(picture.height() * width / picture.width());
            fits.push_back({fragment.position(), fragment.length(), image});
        }
    }
    for (const Fit& fit : fits) {
        QTextCursor cursor(document);
        cursor.setPosition(fit.position);
        cursor.setPosition(fit.position + fit.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(fit.format);
    }
}
