#include "ui/desktop_palette.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

namespace veltra {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// The portal answers Read with the value in a variant, older portals with a
// variant in a variant.
int portalNumber(QVariant v) {
  while (v.metaType() == QMetaType::fromType<QDBusVariant>()) v = qvariant_cast<QDBusVariant>(v).variant();
  bool ok = false;
  const uint n = v.toUInt(&ok);
  return ok ? static_cast<int>(n) : -1;
}

// Only a session bus that is there: without one, libdbus would try to start
// one for the display.
bool sessionBusPresent() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFile::exists(runtime + QStringLiteral("/bus"));
}

int readPortal() {
  if (!sessionBusPresent()) return -1;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return -1;
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                     QLatin1String(kPortalSettings), QStringLiteral("Read"));
  call << QLatin1String(kAppearance) << QLatin1String(kColorScheme);
  // A portal that is slow to start costs the start at most a second.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
  return portalNumber(reply.arguments().constFirst());
}

std::string readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(1 << 16).toStdString() : std::string();
}

QPalette lightPalette() {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  return fusion ? fusion->standardPalette() : QApplication::style()->standardPalette();
}

}  // namespace

QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x2B, 0x2B, 0x2B), base(0x1E, 0x1E, 0x1E), text(0xE8, 0xE8, 0xE8), grey(0x80, 0x80, 0x80);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  p.setColor(QPalette::Highlight, QColor(0x3D, 0x6F, 0xB4));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xEE));
  p.setColor(QPalette::LinkVisited, QColor(0xB0, 0x8C, 0xE8));
  p.setColor(QPalette::Light, QColor(0x48, 0x48, 0x48));
  p.setColor(QPalette::Midlight, QColor(0x3A, 0x3A, 0x3A));
  p.setColor(QPalette::Mid, QColor(0x24, 0x24, 0x24));
  p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
  p.setColor(QPalette::Shadow, Qt::black);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, grey);
  p.setColor(QPalette::Disabled, QPalette::Base, window);
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
  return p;
}

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

TDesktopPalette::TDesktopPalette(bool readDesktop, QObject* parent) : QObject(parent), platform_(QApplication::palette()) {
  if (!readDesktop) return;
  hints_.overrideValue = qEnvironmentVariable("VELTRA_COLOR_SCHEME").toStdString();
  hints_.gtkTheme = qEnvironmentVariable("GTK_THEME").toStdString();
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  for (const char* gtk : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"})
    hints_.gtkSettings.push_back(readFile(config + QLatin1String(gtk)));
  hints_.portal = readPortal();
  if (hints_.portal >= 0)
    QDBusConnection::sessionBus().connect(
        QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kPortalSettings),
        QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  Apply(DesktopColorScheme(hints_));
}

void TDesktopPalette::Apply(TColorScheme scheme) {
  scheme_ = scheme;
  switch (ChoosePalette(scheme, IsDarkPalette(platform_))) {
    case TPaletteChoice::Platform:
      if (QApplication::palette() != platform_) QApplication::setPalette(platform_);
      break;
    case TPaletteChoice::Dark:
      QApplication::setPalette(DarkPalette());
      break;
    case TPaletteChoice::Light:
      QApplication::setPalette(lightPalette());
      break;
  }
}

void TDesktopPalette::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != QLatin1String(kAppearance) || key != QLatin1String(kColorScheme)) return;
  hints_.portal = portalNumber(value.variant());
  Apply(DesktopColorScheme(hints_));
}

}  // namespace veltra
