#pragma once
// Widgets are found by their objectName, the name the window layouts give each control.
#include <QObject>
#include <QString>

namespace gantry::testing {

// The descendant of `root` of type T named `name`; nullptr when there is none or it is of another type.
template <class T>
[[nodiscard]] T* FindByName(QObject* root, const QString& name) {
  return root == nullptr ? nullptr : root->findChild<T*>(name, Qt::FindChildrenRecursively);
}

}  // namespace gantry::testing
