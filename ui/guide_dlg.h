#pragma once
// The user guide and the algorithm note, rendered from the Markdown built into the program, so
// that the guide always matches the program that shows it.

#include <QDialog>
#include <QImage>
#include <QUrl>

class QTextBrowser;

class CGuideDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGuideDlg(QWidget* parent = nullptr);
    QTextBrowser* browser() const { return m_browser; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitPictures();
    QImage PictureOf(const QUrl& url) const;

    QTextBrowser* m_browser;
};
