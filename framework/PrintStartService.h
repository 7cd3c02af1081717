#pragma once

// What start-up and the main window need of the print layer: starting it and
// its print job, closing the job at program end, the imprint table (where the
// notice imprint stands on each page kind), and the notice shown when the
// report library cannot be started (LLMessageFrm). The printing folder
// implements it; until then the stand-in answers: it reports success and keeps
// the imprint values it is given. Tests set the stand-in's public values.

#include <QString>
#include <array>

class QLabel;
class QWidget;

namespace framework {

// Page kinds of the imprint table: 0 DIN A4 upright, 1 DIN A3 upright,
// 2 DIN A4 landscape, 3 DIN A3 landscape.
inline constexpr int ImprintKinds = 4;

// The font of the notice imprint when a page kind names none: the font of
// the imprint text itself, 8 point Arial.
inline const QString DefaultLLFontString = QStringLiteral("{(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}");

struct ImprintEntry {
    qint32 x = 0;
    qint32 y = 0;
    QString font;  // report-library font string; empty: the default font
    bool operator==(const ImprintEntry &o) const { return x == o.x && y == o.y && font == o.font; }
};

class PrintStartService {
public:
    virtual ~PrintStartService() = default;

    // PRNTOOLS.InitPrinting: layout folders, imprint table from the INI file,
    // print job. False when the report library cannot be started.
    virtual bool InitPrinting(const QString &argument) = 0;
    // PRNTOOLS.GetRequiredLLVersion: the report library's major version.
    virtual int GetRequiredLLVersion() const { return 11; }
    // PRNTOOLS.JobClose: closes the print job (at program end).
    virtual void JobClose() = 0;

    // PRNTOOLS.ImprintTable, entry kind 0 to 3; outside that range an empty
    // entry is read and nothing is written.
    virtual ImprintEntry Imprint(int kind) const = 0;
    virtual void SetImprint(int kind, const ImprintEntry &entry) = 0;

    // PRNTOOLS.AddVersionInfo: appends the report library's version lines to
    // the two labels of the program information. Nothing until the print
    // layer is installed.
    virtual void AddVersionInfo(QLabel *, QLabel *) {}
    // PRNTOOLS.ApplyLLFontString: shows a report-library font string on a
    // label (with setCaption its caption becomes the face name).
    // PRNTOOLS.GetLLFontString: the label's font as such a string. Until the
    // print layer is installed, the label keeps the string it was given and
    // hands it back unchanged.
    virtual void ApplyLLFontString(const QString &font, QLabel *label, bool setCaption);
    virtual QString GetLLFontString(const QLabel *label) const;

    // LLMessageFrm, shown modal over owner. True when the user chose to load
    // the library update: the notice has then ended the program (through the
    // exit service). False when the notice was closed.
    virtual bool ShowLLMessageFrm(QWidget *owner) = 0;

    // The installed service, else the stand-in.
    static PrintStartService &instance();
    static void install(PrintStartService *service);  // not owned; nullptr restores the stand-in
};

// Stands in for the print layer until it is installed, and serves tests.
class PrintStartStandIn : public PrintStartService {
public:
    bool initResult = true;     // what InitPrinting reports
    bool updateChosen = false;  // what the notice answers
    int inits = 0;
    int jobCloses = 0;
    int notices = 0;
    QString lastArgument;
    std::array<ImprintEntry, ImprintKinds> imprint{};

    bool InitPrinting(const QString &argument) override
    {
        ++inits;
        lastArgument = argument;
        return initResult;
    }
    void JobClose() override { ++jobCloses; }
    ImprintEntry Imprint(int kind) const override
    {
        return kind >= 0 && kind < ImprintKinds ? imprint[size_t(kind)] : ImprintEntry();
    }
    void SetImprint(int kind, const ImprintEntry &entry) override
    {
        if (kind >= 0 && kind < ImprintKinds)
            imprint[size_t(kind)] = entry;
    }
    bool ShowLLMessageFrm(QWidget *) override
    {
        ++notices;
        return updateChosen;
    }
};

}  // namespace framework
