#pragma once

#include <QPointer>

#include <utility>

// A dialog that a coroutine shows and awaits. It lives on the heap, not in the coroutine's
// frame: its parent (the screen) may be deleted while the question is open or before the
// awaiting side resumes, and a parent deletes its children with `delete`. Whatever still
// stands when the scope ends is deleted here; what the parent took with it is not.
template <typename Dialog>
class ScopedDialog {
public:
    template <typename... Args>
    explicit ScopedDialog(Args&&... args)
        : dialog_(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~ScopedDialog() { delete dialog_.data(); }
    ScopedDialog(const ScopedDialog&) = delete;
    ScopedDialog& operator=(const ScopedDialog&) = delete;

    Dialog* get() const { return dialog_.data(); }
    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }

private:
    QPointer<Dialog> dialog_;
};
