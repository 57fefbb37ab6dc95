// Shared by the test service's pages: report to the service, wait for the
// test, and pass console warnings on (the engine keeps the console to itself).
// The engine cancels a page's requests in flight when a navigation of the
// window turns into a download, at a moment that depends on the machine's
// load: a report that did not get through is sent again, under an id of its
// own that the service counts once.
window.report = async (kind, data) => {
  const id = crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2) + Date.now();
  const body = JSON.stringify({ kind, data: data === undefined ? null : data, page: location.pathname, id });
  for (let attempt = 0; attempt < 20; ++attempt) {
    try {
      await fetch("/report", { method: "POST", headers: { "Content-Type": "application/json" }, body });
      return;
    } catch (error) {
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
};
window.gate = (name) => fetch("/wait/" + name).then((response) => response.text());
window.sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
window.clickLink = (href, target) => {
  const link = document.createElement("a");
  link.href = href;
  if (target) link.target = target;
  document.body.appendChild(link);
  link.click();
  link.remove();
};
// A link over the top-left quarter of the page, for the test to click as the
// user does (middle and Ctrl clicks and the context menu too); plain clicks
// elsewhere go to clickActions below.
window.addBigLink = (href) => {
  const link = document.createElement("a");
  link.href = href;
  link.textContent = "link";
  Object.assign(link.style, { position: "fixed", left: "0", top: "0", width: "600px",
                              height: "400px", display: "block", background: "#fff", zIndex: 9 });
  document.body.appendChild(link);
  return link;
};
const originalWarn = console.warn.bind(console);
console.warn = (...args) => {
  report("console-warn", args.map((arg) => (arg instanceof Error ? "Error: " + arg.message : String(arg))));
  originalWarn(...args);
};
// Actions that a click of the user runs (the test clicks the page with
// xdotool): inside the click's handler they count as user gestures, which
// new windows need.
window.clickActions = [];
addEventListener("click", (event) => {
  const action = clickActions.shift();
  if (!action) return;
  event.preventDefault();
  action();
  report("clicked");
});
window.userClick = (action) => new Promise((resolve) => {
  clickActions.push(() => { action(); resolve(); });
  report("awaiting-click");
});
