/// @file linked_edit.h
/// @brief `CLEdit`: the numeric edit beside a slider.
#pragma once

#include <QLineEdit>

#include "value_format.h"

class QSlider;

namespace dialogs {

/// Shows its slider's position in the value's unit and moves the slider to a typed value.
///
/// Read-only except while the user edits it: a click makes it writable and selects the whole
/// text. Enter or Tab ends the edit (consumed, focus goes to the dialog); ending the edit, also
/// by losing the focus, reads the text as a decimal number, moves the slider to
/// scale x number + 0.5 (truncated, limited to the slider's range) and rewrites the text from
/// the limited position.
class CLEdit final : public QLineEdit {
  public:
    explicit CLEdit(QWidget* parent = nullptr);

    /// Links the slider (not owned) and the format its position is shown in.
    void Link(QSlider* slider, ValueFormat format);
    /// Rewrites the text from a slider position.
    void ShowPosition(int position);
    /// Ends an edit as losing the focus does: read-only again, slider moved, text rewritten.
    void Commit();

    QSlider* slider() const { return slider_; }
    ValueFormat format() const { return format_; }

  protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    QSlider* slider_ = nullptr;
    ValueFormat format_ = ValueFormat::Whole;
};

}  // namespace dialogs
