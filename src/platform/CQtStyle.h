#pragma once
#include <QProxyStyle>

// The application's style: the desktop's own, except that the two toolbar
// extension icons (the arrow a menu bar shows when its items do not fit)
// are read as the PNG pictures they are. The base style reads them by
// asking every image-format plug-in whether it knows the file, which loads
// each of them and what they link; the first menu bar made did that, a good
// part of the time before the window could show. The same files give the
// same pixels.
class CQtStyle : public QProxyStyle
{
public:
    CQtStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
