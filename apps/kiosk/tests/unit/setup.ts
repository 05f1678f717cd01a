// Shared by every unit test: what jsdom lacks and the app calls.
import { configure } from "@testing-library/react";

// The app frame scrolls each new page to its top; jsdom has no layout to scroll.
window.scrollTo = () => undefined;

// Pages and widgets load their code on first use; on a machine busy with builds that takes longer
// than Testing Library's default second. (Waiting longer costs nothing when things are quick.)
configure({ asyncUtilTimeout: 10_000 });
