// A mark both programs hold while they run, so that the installer and the uninstaller can tell
// that Lumenquill's files are in use and ask for it to be closed first.
#pragma once

namespace base {

// The name of the mark: a mutex in the session's namespace on Windows. The installer script
// (dist/windows/lumenquill.nsi) opens it by this name.
inline constexpr const wchar_t* RUNNING_MARK = L"Local\\Lumenquill.Running";

// Holds the mark until the process ends; nothing on other systems.
void hold_running_mark();

}  // namespace base
