// Shared by every unit test: what jsdom lacks and the app calls.

// The app frame scrolls each new page to its top; jsdom has no layout to scroll.
window.scrollTo = () => undefined;
