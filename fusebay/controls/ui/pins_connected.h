#pragma once
// The batch wizard's picture of the 48-pin socket: a column of coloured blocks on each side, one
// per socket pin, an arrow beside the chip's first pin and an optional picture near the bottom.

#include <QImage>
#include <QWidget>
#include <array>
#include <span>

#include "fusebay/controls/pin_picture.h"

namespace fb {

class TPinsConnected : public QWidget {
  Q_OBJECT

 public:
  explicit TPinsConnected(QWidget* parent = nullptr);

  // Takes count states (only their low bytes count); false for a count outside 0..256, which
  // changes nothing.
  bool SetDisplayBuff(int count, std::span<const int> pinStates);
  void SetPinsPos(int socketPins, int chipPins, int pinOffset, bool orientation);
  void SetPicture(const QImage& picture);
  const QImage& PictureOnBottom() const { return picture_; }
  void Refresh() { update(); }

  int Count() const { return count_; }
  int FirstPin() const { return firstPin_; }
  int State(int position) const { return states_[static_cast<std::size_t>(position)]; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintPicture(QImage& canvas) const;
  void PaintRect(QImage& canvas) const;
  void PaintBlock_FlashGet(QImage& canvas, int state, int x, int y) const;
  void PaintDot(QImage& canvas) const;

  int count_ = kPinPictureSocket;
  int firstPin_ = 0;
  std::array<int, kPinPictureMaxCount> states_{};
  QImage picture_;
};

}  // namespace fb
