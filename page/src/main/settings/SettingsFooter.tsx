import { contactUrl, openExternalUrl, projectHomeUrl, supportUrl } from './externalLinks';

interface FooterLinkProps {
  url: string;
  children: string;
}

// The link does not navigate the page: the click opens the address beside the application.
function FooterLink({ url, children }: FooterLinkProps) {
  return (
    <a
      class="settings-footer__link"
      href="#"
      onClick={(event) => {
        event.preventDefault();
        void openExternalUrl(url);
      }}
    >
      {children}
    </a>
  );
}

export function SettingsFooter() {
  return (
    <footer class="settings-footer">
      <p>Calmora is made with care, to keep your work days calm and healthy.</p>
      <p>
        Enjoying it? <FooterLink url={supportUrl}>Support Calmora</FooterLink>, visit the{' '}
        <FooterLink url={projectHomeUrl}>website</FooterLink> or <FooterLink url={contactUrl}>send us a note</FooterLink>.
      </p>
    </footer>
  );
}
