; The Windows installer: both programs for the current user, without administrator rights, in
; %LOCALAPPDATA%\Programs\Lumenquill, with a Start-menu shortcut and an "Apps & features" entry.
; Built by cmake/windows.cmake with makensis -DVERSION -DSTAGE -DFILES -DICON -DOUTFILE.
; 64-bit like the programs, which Windows on 32-bit processors cannot run anyway.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Installed files get the time of installing: the installer keeps no build dates.
SetDateSave off

!include MUI2.nsh
!include FileFunc.nsh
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
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when the system's is neither.
!insertmacro MUI_LANGUAGE "Polish"
!insertmacro MUI_LANGUAGE "English"

; The CLI is not put on PATH: an installer rewriting the user's PATH can cut a long one short
; and cannot take its entry out again safely if the user changed PATH meanwhile.
LangString LQ_FINISH_TEXT ${LANG_POLISH} "Lumenquill ${VERSION} jest zainstalowany. Program okienkowy uruchomisz z menu Start.$\r$\n$\r$\nProgram wiersza poleceń, lumenquill-cli.exe, leży w folderze:$\r$\n$INSTDIR$\r$\nInstalator nie dopisuje go do zmiennej PATH; wywołuj go z pełną ścieżką albo dopisz ten folder do PATH samodzielnie."
LangString LQ_FINISH_TEXT ${LANG_ENGLISH} "Lumenquill ${VERSION} is installed. Start the window program from the Start menu.$\r$\n$\r$\nThe command-line program, lumenquill-cli.exe, is in the folder:$\r$\n$INSTDIR$\r$\nThe installer does not add it to PATH; call it with its full path or add this folder to PATH yourself."

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileDescription" "Instalator programu Lumenquill"
VIAddVersionKey /LANG=${LANG_POLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_POLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_POLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductVersion" "${VERSION}"

Section "Lumenquill"
  !insertmacro LQ_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Lumenquill.lnk" "$INSTDIR\lumenquill.exe"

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
