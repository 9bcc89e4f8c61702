; The Windows installer: both programs for the current user, without administrator rights, in
; %LOCALAPPDATA%\Programs\Lumenquill, with a Start-menu shortcut and an "Apps & features" entry.
; Built by cmake/windows.cmake with makensis -DVERSION -DSTAGE -DFILES -DTEXTS -DICON -DOUTFILE.
; 64-bit like the programs, which Windows on 32-bit processors cannot run anyway.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Installed files get the time of installing: the installer keeps no build dates.
SetDateSave off

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${FILES}"

!define PRODUCT "Lumenquill"
!define PUBLISHER "The Lumenquill developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumenquill"
; "Open with" for the three image types: a ProgID of our own listed beside each type's others,
; never the type's default, so the user's viewer stays what opens a double-clicked picture.
!define PROGID "Lumenquill.Image"
!define CLASSES "Software\Classes"

!macro LQ_OFFER_FOR EXT
  WriteRegStr HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${CLASSES}\Applications\lumenquill.exe\SupportedTypes" "${EXT}" ""
!macroend

; Takes out only our own value, then the keys it was in if nothing else is left there.
; Both programs hold a mutex of this name while they run (src/base/running_mark.hpp): their
; files cannot be replaced or removed then. Asks until they are closed; silent, or cancelled,
; it ends with status 2 and changes nothing.
!define RUNNING_MARK "Local\Lumenquill.Running"
!macro LQ_WAIT_UNTIL_CLOSED MESSAGE
  ${Do}
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MARK}") p .r0'
    ${If} $0 P= 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${MESSAGE}" IDRETRY`
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${Loop}
!macroend

!macro LQ_WITHDRAW_FROM EXT
  DeleteRegValue HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${EXT}"
!macroend

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Lumenquill"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\lumenquill.exe"
!define MUI_FINISHPAGE_TEXT "$(LQ_FINISH_TEXT)"
; Room for the folder's path above the check boxes, however long it is.
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The languages and the texts of LQ_CLOSE_FIRST, LQ_CONSOLE_LINK and LQ_FINISH_TEXT, Polish
; first, from dist/windows/release_texts.py and po/*.po (cmake/windows_texts.py).
; The CLI is not put on the user's PATH: an installer rewriting it can cut a long one short and
; cannot take its entry out again safely if the user changed PATH meanwhile. A console of its own
; has the folder on its PATH instead.
!include "${TEXTS}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileDescription" "Instalator programu Lumenquill"
VIAddVersionKey /LANG=${LANG_POLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_POLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductVersion" "${VERSION}"

Function .onInit
  !insertmacro LQ_WAIT_UNTIL_CLOSED "$(LQ_CLOSE_FIRST)"
FunctionEnd

Function un.onInit
  !insertmacro LQ_WAIT_UNTIL_CLOSED "$(LQ_CLOSE_FIRST)"
FunctionEnd

Section "Lumenquill"
  !insertmacro LQ_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Lumenquill.lnk" "$INSTDIR\lumenquill.exe"
  ; A console with the CLI's folder on its own PATH only, and the help shown once; it starts in
  ; the user's folder, where relative paths would be looked for.
  SetOutPath "$PROFILE"
  CreateShortcut "$SMPROGRAMS\$(LQ_CONSOLE_LINK).lnk" "$SYSDIR\cmd.exe" \
    '/k "set "PATH=$INSTDIR;%PATH%" && lumenquill-cli --help"' "$INSTDIR\lumenquill-cli.exe" 0
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lumenquill.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "${PRODUCT}"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\lumenquill.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\lumenquill.exe" "%1"'
  WriteRegStr HKCU "${CLASSES}\Applications\lumenquill.exe" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${CLASSES}\Applications\lumenquill.exe\shell\open\command" "" '"$INSTDIR\lumenquill.exe" "%1"'
  !insertmacro LQ_OFFER_FOR ".png"
  !insertmacro LQ_OFFER_FOR ".bmp"
  !insertmacro LQ_OFFER_FOR ".jpg"
  !insertmacro LQ_OFFER_FOR ".jpeg"
  ; SHCNE_ASSOCCHANGED: Explorer reads the lists again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  !insertmacro LQ_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Lumenquill.lnk"
  Delete "$SMPROGRAMS\Lumenquill — wiersz poleceń.lnk"
  Delete "$SMPROGRAMS\Lumenquill — command line.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  !insertmacro LQ_WITHDRAW_FROM ".png"
  !insertmacro LQ_WITHDRAW_FROM ".bmp"
  !insertmacro LQ_WITHDRAW_FROM ".jpg"
  !insertmacro LQ_WITHDRAW_FROM ".jpeg"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegKey HKCU "${CLASSES}\Applications\lumenquill.exe"
  DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
