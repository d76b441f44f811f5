#pragma once
// Reading a form the way the language switch does: components by object name,
// captions from labels and buttons.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace vistral::ui::test {

// The one component of `form` called `name`; fails the test when there are none or several.
inline QObject* OnlyComponent(QWidget* form, const char* name) {
    const QList<QObject*> found = form->findChildren<QObject*>(QLatin1String(name));
    EXPECT_EQ(found.size(), 1) << "components named " << name;
    return found.isEmpty() ? nullptr : found.first();
}

// The caption of a label or a button; fails the test for anything else.
inline QString CaptionOf(QObject* component) {
    if (auto* label = qobject_cast<QLabel*>(component)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        return button->text();
    }
    ADD_FAILURE() << "no caption: " << (component ? component->metaObject()->className() : "null");
    return {};
}

}  // namespace vistral::ui::test
