; The setup of Тамвирон for Windows: Program Files\Тамвирон with the quiz and
; the teacher's journal window, a Start-menu shortcut for each, an optional
; desktop one for the quiz, and an uninstaller listed in Add/Remove Programs.
; One setup for every Windows: on 64-bit Windows 10 and 11 it installs the
; 64-bit programs (Qt 6), elsewhere (Windows 7 SP1, 8.1, 32-bit Windows) the
; 32-bit ones (Qt 5.15); the setup itself is 32-bit so that it starts on all.
; /S installs silently, for a whole lab from a script.
; /JOURNAL=<folder> turns the lab's journal on (and /STUDENT=account takes
; the student from the account; /ROSTER=<file> names the course's students):
; HKLM\Software\tamviron\tamviron\journal in the registry view of the
; programs installed (a 32-bit program on 64-bit Windows reads the 32-bit
; one); /BANK=<file> names the department's bank file (...\bank in the
; same view); each kept by a later setup that names none, removed with the
; program.
; Given on the command line: VERSION, FILEVERSION, PROGRAM64, JOURNAL64,
; PROGRAM32, JOURNAL32, PAYLOAD, ICON, OUTFILE, SIZES (a file that defines
; SIZE64 and SIZE32, each set's KiB).
Unicode true
Target x86-unicode
SetCompressor /SOLID lzma
; The programs share most of Qt: a dictionary that spans them finds it twice.
SetCompressorDictSize 64
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "WinVer.nsh"
!include "${SIZES}"

!define APPNAME "Тамвирон"
!define JOURNALNAME "Тамвирон — журнал"
!define PUBLISHER "Tamviron developers"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamviron"
; What Qt's machine-scope settings read: organisation tamviron, program tamviron.
!define SETTINGSKEY "Software\tamviron\tamviron"

Var JournalFolder
Var JournalStudent
Var JournalRoster
Var Bits
Var BankFile

Name "${APPNAME}"
OutFile "${OUTFILE}"
; No InstallDir: .onInit chooses the folder once it knows which programs
; go in (and /D= names another).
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

; The uninstaller is where the setup put it: in the view whose entry names
; its folder.
Function un.onInit
    SetRegView 64
    ReadRegStr $0 HKLM "${UNINSTKEY}" "InstallLocation"
    ${If} $0 != $INSTDIR
        SetRegView 32
    ${EndIf}
    SetShellVarContext all
FunctionEnd

Section "${APPNAME}" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    ; Over an older version: the same files and the same uninstaller entry.
    ${If} $Bits == 64
        File "/oname=tamviron.exe" "${PROGRAM64}"
        File "/oname=tamviron-journal.exe" "${JOURNAL64}"
    ${Else}
        File "/oname=tamviron.exe" "${PROGRAM32}"
        File "/oname=tamviron-journal.exe" "${JOURNAL32}"
    ${EndIf}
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
    ; EstimatedSize is in KiB: what is installed, one set of the programs.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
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

; After the sections, whose sizes it sets.
Function .onInit
    ${IfNot} ${AtLeastWin7}
        MessageBox MB_ICONSTOP "${APPNAME} работает в Windows 7 с пакетом обновления 1 (SP1) и более новых."
        Abort
    ${EndIf}
    ${If} ${IsWin7}
    ${AndIf} ${AtMostServicePack} 0
        MessageBox MB_ICONSTOP "${APPNAME} работает в Windows 7 с пакетом обновления 1 (SP1) и более новых."
        Abort
    ${EndIf}
    ${If} ${RunningX64}
    ${AndIf} ${AtLeastWin10}
        StrCpy $Bits 64
        SetRegView 64
    ${Else}
        StrCpy $Bits 32
        SetRegView 32
    ${EndIf}
    ${If} $Bits == 64
        SectionSetSize ${SecProgram} ${SIZE64}
    ${Else}
        SectionSetSize ${SecProgram} ${SIZE32}
    ${EndIf}
    SetShellVarContext all
    ${If} $INSTDIR == ""
        ReadRegStr $INSTDIR HKLM "${UNINSTKEY}" "InstallLocation"
    ${EndIf}
    ${If} $INSTDIR == ""
        ${If} $Bits == 64
            StrCpy $INSTDIR "$PROGRAMFILES64\${APPNAME}"
        ${Else}
            StrCpy $INSTDIR "$PROGRAMFILES\${APPNAME}"
        ${EndIf}
    ${EndIf}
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
