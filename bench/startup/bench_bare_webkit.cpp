// The anchor of bench_startup: a bare QtWebKit window, as a Qt developer
// would write a small sign-in window on a web view. One QApplication, one
// QWebView of the login window's size holding a short page (a title, two
// fields and a button, styles in the page), shown at once; nothing else is
// loaded or started. It runs until it is ended. It paints in software as the
// program does (Qt's X11 OpenGL integration off unless the environment names
// one): a web view of QtWebKit never paints with GL, and a GL driver loaded
// for nothing would count some 50 MB and half a second against the anchor.
#include <QApplication>
#include <QWebView>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    QWebView view;
    view.setWindowTitle(QStringLiteral("Sign in"));
    view.resize(352, 492);
    view.setHtml(QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "body{margin:0;font-family:sans-serif;background:#2b3a4a;color:#fff;text-align:center}"
        "h1{font-size:20px;margin:60px 0 40px}"
        "input{display:block;width:240px;height:25px;margin:10px auto;border:1px solid #ccc}"
        "button{width:240px;height:36px;margin-top:20px;background:#1e90ff;color:#fff;border:0}"
        "</style></head><body><h1>LiveClass</h1>"
        "<input name=\"user\" placeholder=\"account\"><input name=\"pass\" type=\"password\" "
        "placeholder=\"password\"><button>Sign in</button></body></html>"));
    view.show();
    return app.exec();
}
