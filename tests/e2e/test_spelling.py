"""End-to-end tests of Persian spelling in the Linux shell: the engine's
checker takes the program's own dictionary ahead of the system's, the user's
own words stay in the user's list, and the programs the shell hands links to
get the desktop's data folders unchanged. Read from the engine's context
menu as a screen reader reads it (AT-SPI): its spelling guesses and its
"Learn Spelling" entry."""

import os

from harness import main, wait_until
from test_accessibility import ScreenReaderTestCase, debian_python

# A typo of یادآوری, which only the program's list knows: Debian's
# myspell-fa marks یادآوری itself and guesses other words for the typo.
TYPO, CORRECTED = "یادآوریی", "یادآوری"
USERS_WORD = "ولمورایی"   # in the user's list before the shell starts
LEARNT_WORD = "کاربرواژه"  # added from the context menu
LEARN = "Learn Spelling"
WORDS = [TYPO, CORRECTED, USERS_WORD, LEARNT_WORD, LEARNT_WORD]

# A Persian text field; each gate shows the next word in it, selected.
SCENARIO = """
document.body.insertAdjacentHTML("afterbegin", "<textarea id=field dir=rtl lang=fa spellcheck=true " +
  "style='position: fixed; left: 10px; top: 10px; width: 300px; height: 80px; font-size: 40px'></textarea>");
const field = document.getElementById("field");
field.addEventListener("input", () => report("value", field.value));
(async () => {
  const words = %s;
  for (const [index, word] of words.entries()) {
    await gate("show-" + index);
    field.value = word;
    field.focus();
    field.setSelectionRange(0, word.length);
    report("showing", word);
  }
})();
report("ready");
""" % repr(WORDS).replace("'", '"')
WORD_SPOT = (190, 45)  # on the word in the field


class PersianSpelling(ScreenReaderTestCase):
    def menu_items(self, app):
        """The names of the context menu's entries, once it shows."""
        roles = (self.pyatspi.ROLE_MENU_ITEM, self.pyatspi.ROLE_CHECK_MENU_ITEM)
        def shown():
            items = [node for node in self.widgets(app) if node.getRole() in roles
                     and node.getState().contains(self.pyatspi.STATE_SHOWING)]
            return items or None
        return self.pump(shown, "the context menu")

    def show(self, index):
        self.service.release(f"show-{index}")
        self.service.wait_report("showing", index + 1)

    def menu(self, shell, window):
        """The context menu on the word, by its entries' names."""
        self.click_page(window, WORD_SPOT, 3)
        items = self.menu_items(self.application(shell.pid))
        return {item.name.replace("_", ""): item for item in items}

    def open_menu(self, shell, window, index):
        self.show(index)
        return self.menu(shell, window)

    def close_menu(self, shell):
        app = self.application(shell.pid)
        self.display.x("xdotool", "key", "Escape")
        self.pump(lambda: not [n for n in self.widgets(app) if n.getRole() == self.pyatspi.ROLE_MENU_ITEM
                               and n.getState().contains(self.pyatspi.STATE_SHOWING)], "the menu closed")

    def test_the_engine_takes_the_programs_dictionary_and_keeps_the_users_words(self):
        user_list = os.path.join(self.handler_env["XDG_CONFIG_HOME"], "enchant", "fa.dic")
        os.makedirs(os.path.dirname(user_list))
        with open(user_list, "w") as out:
            out.write(USERS_WORD + "\n")
        shell = self.start_read_shell(SCENARIO)
        window = shell.window()
        self.service.wait_report("ready")
        self.display.activate(window)

        # The typo: the program's list guesses the word first; choosing it
        # puts it in the field. (The engine checks once the first load is
        # over: until then the menu has no spelling entries.)
        self.show(0)
        def marked():
            items = self.menu(shell, window)
            if LEARN not in items:
                self.close_menu(shell)
                return None
            return items
        items = wait_until(marked, what="the spelling entries in the context menu")
        names = list(items)
        self.assertEqual(names[0], CORRECTED, names)
        items[CORRECTED].queryAction().doAction(0)
        self.service.wait_report("value")
        self.assertEqual(self.service.reports_of("value")[-1]["data"], CORRECTED)

        # A word only the program's list knows, and a word of the user's own
        # list: neither is marked, so the menu has no spelling entries.
        for index in (1, 2):
            names = list(self.open_menu(shell, window, index))
            self.assertNotIn(LEARN, names, WORDS[index])
            self.assertNotIn(CORRECTED, names, WORDS[index])
            self.close_menu(shell)

        # "Learn Spelling" writes to the user's own list, beside their word,
        # and the word is not marked again.
        items = self.open_menu(shell, window, 3)
        items[LEARN].queryAction().doAction(0)
        def learnt():
            with open(user_list) as text:
                return text.read().split()
        self.assertEqual(wait_until(lambda: LEARNT_WORD in learnt() and learnt(), what="the word in the list"),
                         [USERS_WORD, LEARNT_WORD])
        names = list(self.open_menu(shell, window, 4))
        self.assertNotIn(LEARN, names)
        self.close_menu(shell)
        self.assertEqual(shell.stderr_text(), "")

    def test_programs_handed_a_link_get_the_desktops_data_folders(self):
        shell = self.start_shell('location.href = "mailto:spelling@example.com";')
        shell.window()
        self.wait_handed_over(1)
        log = os.path.join(self.root, "desktop", "handed-over-data-dirs.log")
        with open(log) as text:
            self.assertEqual(text.read().splitlines(), [self.handler_env["XDG_DATA_DIRS"]])


if __name__ == "__main__":
    debian_python()
    main()
