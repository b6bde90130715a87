; The setup of Тамвирон for Windows 10 and 11 (64-bit): Program Files\Тамвирон
; with the quiz and the teacher's journal window, a Start-menu shortcut for
; each, an optional desktop one for the quiz, and an uninstaller listed in
; Add/Remove Programs. /S installs silently, for a whole lab from a script.
; /JOURNAL=<folder> turns the lab's journal on (and /STUDENT=account takes
; the student from the account; /ROSTER=<file> names the course's students):
; HKLM\Software\tamviron\tamviron\journal; /BANK=<file> names the
; department's bank file (HKLM\Software\tamviron\tamviron\bank),
; each kept by a later setup that names none, removed with the program.
; Given on the command line: VERSION, FILEVERSION, PROGRAM, JOURNAL, PAYLOAD, ICON, OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define APPNAME "Тамвирон"
!define JOURNALNAME "Тамвирон — журнал"
!define PUBLISHER "Tamviron developers"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamviron"
; What Qt's machine-scope settings read: organisation tamviron, program tamviron.
!define SETTINGSKEY "Software\tamviron\tamviron"

Var JournalFolder
Var JournalStudent
Var JournalRoster
Var BankFile

Name "${APPNAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APPNAME}"
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"
BrandingText "${APPNAME} ${VERSION}"

VIProductVersion "${FILEVERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы ${APPNAME}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 ${PUBLISHER}. MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tamviron.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${PAYLOAD}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${APPNAME} работает только в 64-разрядной Windows 10 или 11."
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/JOURNAL=" $JournalFolder
    ClearErrors
    ${GetOptions} $R0 "/STUDENT=" $JournalStudent
    ClearErrors
    ${GetOptions} $R0 "/ROSTER=" $JournalRoster
    ClearErrors
    ${GetOptions} $R0 "/BANK=" $BankFile
    ClearErrors
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "${APPNAME}" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    ; Over an older version: the same files and the same uninstaller entry.
    File "/oname=tamviron.exe" "${PROGRAM}"
    File "/oname=tamviron-journal.exe" "${JOURNAL}"
    File "${PAYLOAD}\README.txt"
    File "${PAYLOAD}\LICENSE.txt"
    File "${PAYLOAD}\LICENSE-fonts.txt"
    File "${PAYLOAD}\LICENSE-Qt.txt"
    File "${PAYLOAD}\LICENSE-libraries.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\tamviron.exe"
    CreateShortcut "$SMPROGRAMS\${JOURNALNAME}.lnk" "$INSTDIR\tamviron-journal.exe"

    WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME}"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\tamviron.exe,0"
    WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
    ; EstimatedSize is in KiB.
    SectionGetSize ${SecProgram} $0
    WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $0

    ; The journal: set when named, otherwise what an earlier setup set stays.
    ${If} $JournalFolder != ""
        WriteRegStr HKLM "${SETTINGSKEY}\journal" "folder" $JournalFolder
    ${EndIf}
    ${If} $JournalStudent != ""
        WriteRegStr HKLM "${SETTINGSKEY}\journal" "student" $JournalStudent
    ${EndIf}
    ${If} $JournalRoster != ""
        WriteRegStr HKLM "${SETTINGSKEY}\journal" "roster" $JournalRoster
    ${EndIf}
    ; The bank file: set when named, as the journal's keys.
    ${If} $BankFile != ""
        WriteRegStr HKLM "${SETTINGSKEY}\bank" "file" $BankFile
    ${EndIf}
SectionEnd

Section /o "Ярлык на рабочем столе" SecDesktop
    CreateShortcut "$DESKTOP\${APPNAME}.lnk" "$INSTDIR\tamviron.exe"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Программа и журнал преподавателя, их ярлыки в меню «Пуск» и удаление через «Приложения»."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "Ярлык программы на рабочем столе всех пользователей."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    Delete "$SMPROGRAMS\${APPNAME}.lnk"
    Delete "$SMPROGRAMS\${JOURNALNAME}.lnk"
    Delete "$DESKTOP\${APPNAME}.lnk"
    Delete "$INSTDIR\tamviron.exe"
    Delete "$INSTDIR\tamviron-journal.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\LICENSE-fonts.txt"
    Delete "$INSTDIR\LICENSE-Qt.txt"
    Delete "$INSTDIR\LICENSE-libraries.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTKEY}"
    DeleteRegKey HKLM "${SETTINGSKEY}"
    DeleteRegKey /ifempty HKLM "Software\tamviron"
SectionEnd
