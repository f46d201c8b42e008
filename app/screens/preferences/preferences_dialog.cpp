/*
 * Builds the preferences window from a list of page names beside a stack of pages, and ties the
 * widgets to a PreferencesState that holds the values. Data runs in a loop: a section reports an
 * edit, the state takes it over and signals a change, and refresh() writes the state's values back
 * into the widgets. The list and the stack are matched by position alone, so both are filled
 * together. Storing is asynchronous, and the window closes only once the state reports success.
 */
#include "screens/preferences/preferences_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "screens/preferences/preferences_state.h"
#include "screens/settings/proxy_section.h"
#include "screens/settings/scrollback_section.h"
#include "screens/settings/session_log_section.h"
#include "screens/settings/settings_styles.h"
#include "sessionlog/session_log.h"

namespace {

constexpr int pageListWidth = 140;

} // namespace

// The state is created in the initializer list because the sections below connect to it as they
// are made. It is a child of the dialog and goes with it.
PreferencesDialog::PreferencesDialog(TerminalProvider* model, QWidget* parent)
    : QDialog(parent), m_state(new PreferencesState(this, model)) {
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(tr("首选项"));
    // The selectors go by object name, so renaming the dialog or the list here without changing
    // them loses the colours.
    setStyleSheet(QStringLiteral(
        "QDialog#preferencesDialog { background-color: #1E1E1E; }"
        "QListWidget#preferencesPages { background-color: #2D2D2D; color: #E0E0E0;"
        " border: none; padding: 4px; }"
        "QListWidget#preferencesPages::item { padding-left: 0px; }"
        "QListWidget#preferencesPages::item:selected { background-color: #9C27B0; color: #FFFFFF; }"
        "QScrollArea { background: transparent; border: none; }"));
    resize(640, 460);

    m_pageList = new QListWidget;
    m_pageList->setObjectName(QStringLiteral("preferencesPages"));
    m_pageList->setAccessibleName(tr("首选项"));
    m_pageList->setFixedWidth(pageListWidth);
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("preferencesPageStack"));
    // Row n shows page n; addPage() keeps the two in step by adding one entry to each.
    connect(m_pageList, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);

    m_proxySection = new ProxySection;
    // An edit comes back through refresh() into the section it came from. The state's setters
    // ignore a value equal to the one held, which ends the loop.
    connect(m_proxySection, &ProxySection::edited, m_state, &PreferencesState::setProxy);
    addPage(tr("网络"), QStringLiteral("networkPage"), m_proxySection);

    m_sessionLogSection = new SessionLogSection(SessionLog::defaultFolder());
    connect(m_sessionLogSection, &SessionLogSection::edited, m_state,
            &PreferencesState::setSessionLog);
    addPage(tr("会话日志"), QStringLiteral("sessionLogPage"), m_sessionLogSection);

    m_scrollbackSection = new ScrollbackSection;
    connect(m_scrollbackSection, &ScrollbackSection::edited, m_state,
            &PreferencesState::setScrollbackLines);
    addPage(tr("屏幕"), QStringLiteral("screenPage"), m_scrollbackSection);

    addPage(tr("语言"), QStringLiteral("languagePage"), buildLanguagePage());

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                     QDialogButtonBox::Apply);
    m_buttons->setObjectName(QStringLiteral("preferencesButtons"));
    // Named here, so they follow the interface language whatever Qt's own catalog holds.
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    m_buttons->button(QDialogButtonBox::Apply)->setText(tr("应用"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);
    // Apply has neither the accept nor the reject role, so the box's accepted() and rejected()
    // stay silent for it and its click is connected directly.
    connect(m_buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { applyAndMaybeClose(false); });

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(m_pageList);
    body->addWidget(m_pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addLayout(body, 1);
    layout->addWidget(m_buttons);

    m_pageList->setCurrentRow(0);
    // Connected after the pages and buttons exist, since refresh() uses all of them.
    connect(m_state, &PreferencesState::changed, this, &PreferencesDialog::refresh);
    // Shows the starting values now: the load can end without changed(), for instance when there
    // is no model, and the widgets would otherwise stay unfilled.
    refresh();
    m_state->load();
}

// The search covers direct children of the window, which is where new dialogs are parented. An
// open dialog keeps the model it was made with; `model` counts only for a new one. Without a
// parent there is nowhere to search, so each call makes a dialog.
PreferencesDialog* PreferencesDialog::showFor(TerminalProvider* model, QWidget* parent) {
    QWidget* window = parent ? parent->window() : nullptr;
    if (window) {
        if (auto* open =
                window->findChild<PreferencesDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* dialog = new PreferencesDialog(model, window);
    // Closing deletes the dialog, so the next call finds none and starts again from the stored
    // values.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, leaving the dialog modal to its window, so the caller gets the
    // pointer while it is still showing.
    dialog->open();
    return dialog;
}

// Wraps `content` in a scrolling page and adds its row to the list. The calls' order in the
// constructor is the order of the rows.
void PreferencesDialog::addPage(const QString& title, const QString& objectName, QWidget* content) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->addWidget(content);
    layout->addStretch(1);
    // A page taller than the dialog scrolls instead of pushing the buttons away.
    auto* scroll = new QScrollArea;
    // Lets the page take the viewport's width; otherwise it would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which switches the page's background filling on; set earlier, it
    // would be undone and the page would cover the dialog's colour.
    page->setAutoFillBackground(false);
    m_pages->addWidget(scroll);
    // Every row as tall as a padded one: a padding in the style sheet alone
    // grows only the selected row's box, over its neighbours.
    auto* row = new QListWidgetItem(title, m_pageList);
    row->setSizeHint(QSize(0, 34));
}

QWidget* PreferencesDialog::buildLanguagePage() {
    auto* page = new QWidget;
    auto* heading = new QLabel(tr("界面语言 / Language"));
    heading->setStyleSheet(SettingsStyles::sectionHeading());
    m_languageChoice = new QComboBox;
    m_languageChoice->setObjectName(QStringLiteral("languageChoice"));
    m_languageChoice->setAccessibleName(heading->text());
    heading->setBuddy(m_languageChoice);
    // Each language is named in itself, so it can be found whatever is shown.
    using Language = InterfaceLanguage::Language;
    // The item's data is the language code, by which refresh() finds the entry and the handler
    // below reads the choice, so the order of the items is free.
    m_languageChoice->addItem(QStringLiteral("中文"), InterfaceLanguage::code(Language::Chinese));
    m_languageChoice->addItem(QStringLiteral("English"),
                              InterfaceLanguage::code(Language::English));
    // activated() fires for the user's choice and not for setCurrentIndex(), so refresh() does not
    // come back here as an edit.
    connect(m_languageChoice, &QComboBox::activated, m_state, [this](int index) {
        const auto language =
            InterfaceLanguage::parse(m_languageChoice->itemData(index).toString());
        m_state->setLanguage(language.value_or(Language::Chinese));
    });
    auto* hint = new QLabel(tr("界面语言将在下次启动时切换"));
    hint->setObjectName(QStringLiteral("languageHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px;"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(heading);
    layout->addWidget(m_languageChoice);
    layout->addWidget(hint);
    return page;
}

void PreferencesDialog::accept() {
    applyAndMaybeClose(true);
}

// Returns while the storing may still be running. The dialog stays open when apply() gives false:
// an incomplete proxy, a failed write, or an earlier apply still in progress.
void PreferencesDialog::applyAndMaybeClose(bool close) {
    QPointer<PreferencesDialog> self(this);
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine, while captures would die with the temporary lambda at the first suspension.
    [](QPointer<PreferencesDialog> dialog, bool close) -> QCoro::Task<void> {
        const bool stored = co_await dialog->m_state->apply();
        // The dialog may have been deleted during the wait, so the guarded pointer is checked
        // first. The base class's accept() is named outright, as the override would start another
        // apply.
        if (dialog && stored && close)
            dialog->QDialog::accept();
    }(self, close);
}

// Runs on each change of the state, whether from an edit, the load or an apply, and brings all the
// widgets to its values.
void PreferencesDialog::refresh() {
    m_proxySection->showSettings(m_state->proxy());
    m_sessionLogSection->showSettings(m_state->sessionLog());
    m_scrollbackSection->showLines(m_state->scrollbackLines());
    const int language = m_languageChoice->findData(InterfaceLanguage::code(m_state->language()));
    if (m_languageChoice->currentIndex() != language)
        m_languageChoice->setCurrentIndex(language);
    // Setting a value back to the stored one turns Apply off again, since the state compares
    // values and does not remember that something was touched.
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(m_state->hasChanges());
}
