/*
 * Shows the Open and Save As boxes as a Qt file dialog, or passes the request to an installed
 * interceptor. The resource-style filter string is parsed into description and pattern pairs.
 * Those pairs feed both the box's name filters and the extension completion in SetPathName.
 * DoModal reads m_ofn.nFilterIndex on entry and writes the chosen filter back. Every accepted
 * path, from the box or from an interceptor, passes through SetPathName, so both get the same
 * extension rule.
 */
#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/QtBridge.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"
#include "platform/ui/Wnd.h"

namespace {

std::mutex g_interceptorLock;
// Allocated once and never deleted, so no destructor runs at exit and a late call still finds a
// valid object.
FileDialogInterceptor& Interceptor() {
  static auto* interceptor = new FileDialogInterceptor;
  return *interceptor;
}

struct Filter {
  QString description;
  QStringList patterns;
};

// "Text (*.txt)|*.txt|All (*.*)|*.*||" as description and pattern pairs.
std::vector<Filter> ParseFilter(const CString& filter) {
  std::vector<Filter> filters;
  const QStringList parts = QString::fromUtf8(static_cast<LPCTSTR>(filter)).split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // The closing "||" splits into two empty parts, which end the list: "A|*.a||" yields one
    // filter.
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    filters.push_back({parts[i], parts[i + 1].split(';', Qt::SkipEmptyParts)});
  }
  return filters;
}

// Qt reads the patterns from the last parentheses of a filter's text, blank
// separated: the description's own list (with ';') is replaced.
QString QtFilterOf(const Filter& f) {
  QString description = f.description;
  // "Spectrum files (*.spe;*.n42)" with patterns *.spe and *.n42 becomes "Spectrum files (*.spe
  // *.n42)". A '(' at position 0 is left alone.
  if (const qsizetype open = description.lastIndexOf('('); open > 0 && description.endsWith(')'))
    description = description.left(open).trimmed();
  return description + " (" + f.patterns.join(' ') + ")";
}

// The extension a filter names ("*.spe": "spe"), or "" for wildcards.
QString ExtensionOf(const Filter& f) {
  if (f.patterns.isEmpty()) return {};
  const QString& first = f.patterns.front();
  if (!first.startsWith("*.")) return {};
  const QString ext = first.mid(2);
  // Only the first pattern counts: "*.spe;*.n42" gives "spe", while "*.*" gives "*", which is
  // rejected so that callers fall back to the default extension.
  return ext.contains('*') || ext.contains('?') ? QString() : ext;
}


}  // namespace

void SetFileDialogInterceptor(FileDialogInterceptor interceptor) {
  std::lock_guard guard(g_interceptorLock);
  Interceptor() = std::move(interceptor);
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt),
      m_strFilter(lpszFilter),
      m_strFileName(lpszFileName),
      m_pParentWnd(pParentWnd) {
  m_ofn.Flags = dwFlags;
  // Kept without its dot (".spe" becomes "spe") because both SetPathName and the box's default
  // suffix add the dot themselves.
  if (m_strDefExt.GetLength() > 0 && m_strDefExt[0] == '.') m_strDefExt = m_strDefExt.Mid(1);
}

CString CFileDialog::GetFileName() const {
  const std::string path(static_cast<LPCTSTR>(m_strPathName));
  // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is the name;
  // "/data/run1.spe" gives "run1.spe".
  return CString(path.substr(path.rfind('/') + 1).c_str());
}

// A leading dot makes a hidden name, not an extension.
CString CFileDialog::GetFileExt() const {
  const std::string name(static_cast<LPCTSTR>(GetFileName()));
  const auto dot = name.rfind('.');
  // "run1.spe" gives "spe"; ".profile" and "run1" give "".
  return dot == std::string::npos || dot == 0 ? CString() : CString(name.substr(dot + 1).c_str());
}

void CFileDialog::SetPathName(LPCTSTR path) {
  m_strPathName = path;
  // Nothing is added for an open box, an empty path, a path ending in '/', or a name that already
  // has an extension.
  if (m_bOpenFileDialog || m_strPathName.IsEmpty() || GetFileName().IsEmpty() || !GetFileExt().IsEmpty()) return;
  const std::vector<Filter> filters = ParseFilter(m_strFilter);
  QString ext;
  // With "Spectrum (*.spe)|*.spe|All (*.*)|*.*||", index 1 turns "run1" into "run1.spe"; index 2,
  // or an index out of range, falls back to the default extension.
  if (m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= filters.size()) ext = ExtensionOf(filters[m_ofn.nFilterIndex - 1]);
  if (ext.isEmpty()) ext = QString::fromUtf8(static_cast<LPCTSTR>(m_strDefExt));
  if (!ext.isEmpty()) m_strPathName += CString(("." + ext).toUtf8().constData());
}

INT_PTR CFileDialog::DoModal() {
  FileDialogInterceptor interceptor;
  {
    std::lock_guard guard(g_interceptorLock);
    // Copied under the lock and called after it is released, so an interceptor may call
    // SetFileDialogInterceptor itself without blocking on the same mutex.
    interceptor = Interceptor();
  }
  if (interceptor) {
    const int answer = interceptor(*this);
    // Gives an interceptor's save answer the same extension completion as the box.
    if (answer == IDOK) SetPathName(m_strPathName);  // as the box would have it
    return answer;
  }

  CWnd* parent = m_pParentWnd;
  if (!parent && AfxGetApp()) parent = AfxGetApp()->m_pMainWnd;
  QWidget* owner = parent ? WidgetOfWindow(parent->m_hWnd) : nullptr;
  const QString title = m_ofn.lpstrTitle ? QString::fromUtf8(m_ofn.lpstrTitle) : m_bOpenFileDialog ? "Open" : "Save As";
  QFileDialog box(owner, title, QString::fromUtf8(m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : ""));
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  box.setFileMode(m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                           : QFileDialog::AnyFile);
  if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) box.setOption(QFileDialog::DontConfirmOverwrite);
  box.setWindowModality(Qt::ApplicationModal);

  const std::vector<Filter> filters = ParseFilter(m_strFilter);
  QStringList names;
  for (const Filter& f : filters) names << QtFilterOf(f);
  const QString defExt = QString::fromUtf8(static_cast<LPCTSTR>(m_strDefExt));
  // The suffix follows the chosen filter, so that the overwrite question is
  // asked about the name that will be written.
  auto suffixFor = [&](qsizetype index) {
    const QString ext = index >= 0 && index < static_cast<qsizetype>(filters.size())
                            ? ExtensionOf(filters[static_cast<std::size_t>(index)])
                            : QString();
    return ext.isEmpty() ? defExt : ext;
  };
  if (!names.isEmpty()) {
    box.setNameFilters(names);
    // An index outside 1..count, 0 included, starts on the first filter.
    const qsizetype start = m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= names.size() ? m_ofn.nFilterIndex - 1 : 0;
    box.selectNameFilter(names[start]);
    box.setDefaultSuffix(suffixFor(start));
    QObject::connect(&box, &QFileDialog::filterSelected,
                     [&](const QString& chosen) { box.setDefaultSuffix(suffixFor(names.indexOf(chosen))); });
  } else {
    box.setDefaultSuffix(defExt);
  }
  if (!m_strFileName.IsEmpty()) box.selectFile(QString::fromUtf8(static_cast<LPCTSTR>(m_strFileName)));

  // On cancel, the path and the filter index keep their previous values.
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return IDCANCEL;
  // Stored 1-based; an unmatched text (indexOf -1) is clamped to 0 and stored as 1.
  if (!names.isEmpty()) m_ofn.nFilterIndex = static_cast<DWORD>(std::max<qsizetype>(0, names.indexOf(box.selectedNameFilter())) + 1);
  SetPathName(box.selectedFiles().front().toUtf8().constData());
  return IDOK;
}
