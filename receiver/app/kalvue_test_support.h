// Shared by the kalvue tests: picture signals made with the kalvox tool.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <QtTest>

#include <cstdint>
#include <vector>

namespace kal::testing {

inline QString kalBin() { return qEnvironmentVariable("KAL_BIN"); }
inline QString kalSource() { return qEnvironmentVariable("KAL_SOURCE"); }

// Runs a program to its end; returns its exit code (-1 if it did not run).
inline int run(const QString& program, const QStringList& args, QByteArray* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  if (!process.waitForFinished(60000)) return -1;
  if (output) *output = process.readAll();
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

// `count` different pictures (96 x 128 PNGs: a colour field with a bar that
// moves from picture to picture), encoded into one picture signal file.
inline bool encodePictures(const QString& dir, int count, const QString& wav, int rate) {
  QStringList args;
  for (int i = 0; i < count; ++i) {
    QImage picture(96, 128, QImage::Format_RGB888);
    picture.fill(QColor::fromHsv((i * 67) % 360, 160, 200));
    QPainter painter(&picture);
    painter.fillRect(8 + (i * 13) % 70, 10, 16, 108, Qt::white);
    painter.fillRect(0, 100 - (i * 9) % 80, 96, 10, Qt::black);
    painter.end();
    const QString path = QStringLiteral("%1/picture%2.png").arg(dir).arg(i);
    if (!picture.save(path)) return false;
    args << path;
  }
  args.prepend(QStringLiteral("encode"));
  args << QStringLiteral("-o") << wav << QStringLiteral("--rate") << QString::number(rate);
  QByteArray output;
  const int code = run(kalBin() + QStringLiteral("/kalvox"), args, &output);
  if (code != 0) qWarning("kalvox encode: %s", output.constData());
  return code == 0;
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

}  // namespace kal::testing
